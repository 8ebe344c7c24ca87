#pragma once

#include <optional>

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include "core/translate_languages.h"

namespace tolva {

// The "translate" section of the settings record. Built directly, it keeps its
// values as given; reading from JSON repairs codes that are not listed.
struct TranslatePreferences {
    QString sourceLanguage = TranslateLanguages::autoCode();
    QString targetLanguage = TranslateLanguages::defaultTargetLanguage();
    // The user has agreed that text may be sent to the online service.
    bool hasAcceptedNetworkTranslation = false;

    // The source when it is "auto" or listed, else "auto".
    QString resolvedSourceLanguage() const;
    // The target when it is listed, else the default target.
    QString resolvedTargetLanguage() const;

    // Codes compare by canonical equivalence, as all the record's texts do.
    friend bool operator==(const TranslatePreferences& a, const TranslatePreferences& b);
};

// {"sourceLanguage", "targetLanguage", "hasAcceptedNetworkTranslation"}, the
// values exactly as held.
nlohmann::ordered_json toJson(const TranslatePreferences& preferences);
// Missing or null keys take their defaults and the codes are normalised; a
// present key of the wrong type, or a value that is not an object, fails
// (nullopt). Other keys are ignored.
std::optional<TranslatePreferences> translatePreferencesFromJson(const nlohmann::ordered_json& json);

}  // namespace tolva
