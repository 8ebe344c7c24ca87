/*
 * Converts the one clipboard setting to and from JSON. Reading starts from the default, so an
 * object without the key is accepted and leaves stripping on.
 */
#include "core/clipboard_preferences.h"

#include "core/json_fields.h"

namespace tolva {

using namespace json_fields;

nlohmann::ordered_json ClipboardPreferences::toJson() const {
    Json j = Json::object();
    j["stripFormattingOnCopy"] = stripFormattingOnCopy;
    return j;
}

std::optional<ClipboardPreferences> ClipboardPreferences::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    ClipboardPreferences p;
    if (!readOptional(j, "stripFormattingOnCopy", p.stripFormattingOnCopy, readBool)) return std::nullopt;
    return p;
}

}  // namespace tolva
