#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace tolva {

// The "notes" section of the settings record: the opacity of the notepad's paper.
struct NotePreferences {
    static constexpr double defaultBackgroundOpacity = 0.88;

    // Stored as given; readers of the JSON form keep it within 0.2 ... 1.0.
    double backgroundOpacity = defaultBackgroundOpacity;

    // Not finite gives the default; anything else is clamped to 0.2 ... 1.0.
    double resolvedBackgroundOpacity() const;

    friend bool operator==(const NotePreferences&, const NotePreferences&) = default;
};

// {"backgroundOpacity": number}, the value as held. A non-finite value is
// carried into the JSON value unchanged; the record's writer refuses it.
nlohmann::ordered_json toJson(const NotePreferences& preferences);
// Missing or null gives the default; the value is then resolved. A present
// value that is not a number, or a JSON value that is not an object, fails
// (nullopt). Other keys are ignored.
std::optional<NotePreferences> notePreferencesFromJson(const nlohmann::ordered_json& json);

}  // namespace tolva
