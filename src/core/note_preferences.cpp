/*
 * Converts the opacity between its held value and JSON, leaving the default and the limits to the
 * shared opacity helpers.
 */
#include "core/note_preferences.h"

#include <nlohmann/json.hpp>

#include "core/background_opacity.h"

namespace tolva {

double NotePreferences::resolvedBackgroundOpacity() const {
    return resolveBackgroundOpacity(backgroundOpacity, defaultBackgroundOpacity);
}

nlohmann::ordered_json toJson(const NotePreferences& preferences) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // Written without resolving: a held 3.0 goes out as 3.0 and becomes 1.0 when it is read back.
    json["backgroundOpacity"] = preferences.backgroundOpacity;
    return json;
}

std::optional<NotePreferences> notePreferencesFromJson(const nlohmann::ordered_json& json) {
    const std::optional<double> opacity =
        backgroundOpacityFromJson(json, NotePreferences::defaultBackgroundOpacity);
    if (!opacity) return std::nullopt;
    return NotePreferences{*opacity};
}

}  // namespace tolva
