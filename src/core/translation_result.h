#pragma once

#include <optional>

#include <QString>

namespace tolva {

// What a translation produced: the translated text and, when the service
// reported it, the language code it detected in the source.
struct TranslationResult {
    QString text;
    std::optional<QString> detectedSourceLanguage;

    friend bool operator==(const TranslationResult&, const TranslationResult&) = default;
};

}  // namespace tolva
