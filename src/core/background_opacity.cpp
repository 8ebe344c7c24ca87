/*
 * Makes an opacity usable, and sends numbers read from JSON through the same rule as direct calls.
 */
#include "core/background_opacity.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace tolva {

double resolveBackgroundOpacity(double value, double defaultValue) {
    // Tested first because std::clamp would hand NaN back: both of its comparisons are false.
    if (!std::isfinite(value)) return defaultValue;
    return std::clamp(value, 0.2, 1.0);
}

std::optional<double> backgroundOpacityFromJson(const nlohmann::ordered_json& json, double defaultValue) {
    if (!json.is_object()) return std::nullopt;
    const auto it = json.find("backgroundOpacity");
    if (it == json.end() || it->is_null()) return defaultValue;
    if (!it->is_number()) return std::nullopt;
    return resolveBackgroundOpacity(it->get<double>(), defaultValue);
}

}  // namespace tolva
