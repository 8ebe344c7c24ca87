/*
 * Writes the screenshot settings as a JSON object and reads them back into a record that starts
 * from its defaults.
 */
#include "core/screenshot_preferences.h"

#include "core/json_fields.h"

namespace tolva {

using namespace json_fields;

nlohmann::ordered_json ScreenshotPreferences::toJson() const {
    Json j = Json::object();
    j["persistentThumbnailsEnabled"] = persistentThumbnailsEnabled;
    return j;
}

std::optional<ScreenshotPreferences> ScreenshotPreferences::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    ScreenshotPreferences p;
    // A failed read fails the whole record.
    if (!readOptional(j, "persistentThumbnailsEnabled", p.persistentThumbnailsEnabled, readBool)) return std::nullopt;
    return p;
}

}  // namespace tolva
