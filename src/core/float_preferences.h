#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace tolva {

// How new pins open.
struct FloatPreferences {
    double defaultOpacity = 1.0;
    bool clickThroughByDefault = false;
    bool confirmBeforeDiscardingAnnotations = true;
    bool openAtActualSize = true;
    bool placeInTopRight = true;

    // Every key optional; a value of the wrong type fails the whole object.
    nlohmann::ordered_json toJson() const;
    static std::optional<FloatPreferences> fromJson(const nlohmann::ordered_json& j);

    friend bool operator==(const FloatPreferences&, const FloatPreferences&) = default;
};

}  // namespace tolva
