#pragma once

#include <optional>

#include <QString>
#include <nlohmann/json_fwd.hpp>

namespace tolva {

// The video window.
struct MediaPreferences {
    // The absolute text of the last link the video window loaded.
    std::optional<QString> lastURL;
    double opacity = 0.9;

    // Every key optional; "lastURL" is left out when absent.
    nlohmann::ordered_json toJson() const;
    static std::optional<MediaPreferences> fromJson(const nlohmann::ordered_json& j);

    friend bool operator==(const MediaPreferences& a, const MediaPreferences& b);
};

}  // namespace tolva
