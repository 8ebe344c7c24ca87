#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace tolva {

// System screenshots.
struct ScreenshotPreferences {
    // Each new system screenshot stays on screen as a floating thumbnail.
    bool persistentThumbnailsEnabled = true;

    nlohmann::ordered_json toJson() const;
    static std::optional<ScreenshotPreferences> fromJson(const nlohmann::ordered_json& j);

    friend bool operator==(const ScreenshotPreferences&, const ScreenshotPreferences&) = default;
};

}  // namespace tolva
