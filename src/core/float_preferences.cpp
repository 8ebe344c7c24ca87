/*
 * Converts the settings for new pins to and from JSON. Reading works over a default-built object,
 * so one that holds only some of the keys is accepted and the other fields keep their defaults.
 * Neither direction clamps the opacity here.
 */
#include "core/float_preferences.h"

#include "core/json_fields.h"

namespace tolva {

using namespace json_fields;

nlohmann::ordered_json FloatPreferences::toJson() const {
    Json j = Json::object();
    j["defaultOpacity"] = defaultOpacity;
    j["clickThroughByDefault"] = clickThroughByDefault;
    j["confirmBeforeDiscardingAnnotations"] = confirmBeforeDiscardingAnnotations;
    j["openAtActualSize"] = openAtActualSize;
    j["placeInTopRight"] = placeInTopRight;
    return j;
}

std::optional<FloatPreferences> FloatPreferences::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    FloatPreferences p;
    // Stops at the first value of a wrong type; the fields already read into p are then dropped
    // with it.
    const bool ok =
        readOptional(j, "defaultOpacity", p.defaultOpacity, readDouble) &&
        readOptional(j, "clickThroughByDefault", p.clickThroughByDefault, readBool) &&
        readOptional(j, "confirmBeforeDiscardingAnnotations", p.confirmBeforeDiscardingAnnotations, readBool) &&
        readOptional(j, "openAtActualSize", p.openAtActualSize, readBool) &&
        readOptional(j, "placeInTopRight", p.placeInTopRight, readBool);
    if (!ok) return std::nullopt;
    return p;
}

}  // namespace tolva
