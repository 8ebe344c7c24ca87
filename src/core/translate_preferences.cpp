/*
 * Converts the translation preferences to and from JSON and decides which language codes are
 * usable. Writing puts out the held values untouched; reading first checks the type of each known
 * key, then fills in defaults, and last passes both codes through the same resolve methods that
 * callers can use on a record built by hand. A wrong type therefore rejects the section, while an
 * unlisted code is merely replaced.
 */
#include "core/translate_preferences.h"

#include <nlohmann/json.hpp>

namespace tolva {

namespace {

// The plain comparison settles the usual case without normalising. Otherwise an accented letter
// stored as one character equals the same letter stored as a base and a combining mark.
bool sameText(const QString& a, const QString& b) {
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// Reads an optional string: nullopt when absent or null, false when present
// with another type.
bool readOptionalString(const nlohmann::ordered_json& json, const char* key, std::optional<QString>& out) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    // Written only for a real string, so absent and null both leave the caller's nullopt in place
    // for value_or to fill.
    out = QString::fromStdString(it->get_ref<const std::string&>());
    return true;
}

}  // namespace

QString TranslatePreferences::resolvedSourceLanguage() const {
    return TranslateLanguages::isSupported(sourceLanguage) ? sourceLanguage : TranslateLanguages::autoCode();
}

QString TranslatePreferences::resolvedTargetLanguage() const {
    return TranslateLanguages::isConcrete(targetLanguage) ? targetLanguage
                                                          : TranslateLanguages::defaultTargetLanguage();
}

bool operator==(const TranslatePreferences& a, const TranslatePreferences& b) {
    return a.hasAcceptedNetworkTranslation == b.hasAcceptedNetworkTranslation &&
           sameText(a.sourceLanguage, b.sourceLanguage) && sameText(a.targetLanguage, b.targetLanguage);
}

nlohmann::ordered_json toJson(const TranslatePreferences& preferences) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["sourceLanguage"] = preferences.sourceLanguage.toStdString();
    json["targetLanguage"] = preferences.targetLanguage.toStdString();
    json["hasAcceptedNetworkTranslation"] = preferences.hasAcceptedNetworkTranslation;
    return json;
}

std::optional<TranslatePreferences> translatePreferencesFromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) return std::nullopt;
    std::optional<QString> source;
    std::optional<QString> target;
    if (!readOptionalString(json, "sourceLanguage", source)) return std::nullopt;
    if (!readOptionalString(json, "targetLanguage", target)) return std::nullopt;
    bool accepted = false;
    if (const auto it = json.find("hasAcceptedNetworkTranslation"); it != json.end() && !it->is_null()) {
        if (!it->is_boolean()) return std::nullopt;
        accepted = it->get<bool>();
    }

    TranslatePreferences preferences;
    preferences.sourceLanguage = source.value_or(TranslateLanguages::autoCode());
    preferences.targetLanguage = target.value_or(TranslateLanguages::defaultTargetLanguage());
    preferences.hasAcceptedNetworkTranslation = accepted;
    // Runs after the defaults: a source of "xx" becomes "auto", and a target of "auto", which is
    // not concrete, becomes the default target.
    preferences.sourceLanguage = preferences.resolvedSourceLanguage();
    preferences.targetLanguage = preferences.resolvedTargetLanguage();
    return preferences;
}

}  // namespace tolva
