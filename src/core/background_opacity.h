#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace tolva {

// The rule shared by the panels' background opacity settings: a value that is
// not finite becomes the default; any other is clamped to 0.2 ... 1.0.
double resolveBackgroundOpacity(double value, double defaultValue);

// Reads {"backgroundOpacity": number} by that rule: missing or null gives the
// default; a value that is not a number, or a JSON value that is not an
// object, fails (nullopt). Other keys are ignored.
std::optional<double> backgroundOpacityFromJson(const nlohmann::ordered_json& json, double defaultValue);

}  // namespace tolva
