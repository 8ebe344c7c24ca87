/*
 * Converts the calendar's opacity to and from a single JSON key. The raw number is written, but
 * reading runs it through the shared clamp, so 0.05 is saved as it stands and loads as 0.2.
 */
#include "core/calendar_preferences.h"

#include <nlohmann/json.hpp>

#include "core/background_opacity.h"

namespace tolva {

double CalendarPreferences::resolvedBackgroundOpacity() const {
    return resolveBackgroundOpacity(backgroundOpacity, defaultBackgroundOpacity);
}

nlohmann::ordered_json toJson(const CalendarPreferences& preferences) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["backgroundOpacity"] = preferences.backgroundOpacity;
    return json;
}

std::optional<CalendarPreferences> calendarPreferencesFromJson(const nlohmann::ordered_json& json) {
    const std::optional<double> opacity =
        backgroundOpacityFromJson(json, CalendarPreferences::defaultBackgroundOpacity);
    if (!opacity) return std::nullopt;
    return CalendarPreferences{*opacity};
}

}  // namespace tolva
