/*
 * Saves the video window's settings as JSON, reads them back and compares them. fromJson() fills a
 * local object and returns it only when both reads succeed, so half-read settings never get out.
 */
#include "core/media_preferences.h"

#include "core/canonical_text.h"
#include "core/json_fields.h"

namespace tolva {

using namespace json_fields;

nlohmann::ordered_json MediaPreferences::toJson() const {
    Json j = Json::object();
    if (lastURL) j["lastURL"] = lastURL->toStdString();
    j["opacity"] = opacity;
    return j;
}

namespace {
// The outer optional reports whether reading worked; the inner one is the field's own type.
std::optional<std::optional<QString>> readURL(const Json& v) {
    auto text = readString(v);
    if (!text) return std::nullopt;
    return std::optional<QString>(std::move(*text));
}
}  // namespace

std::optional<MediaPreferences> MediaPreferences::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    MediaPreferences p;
    const bool ok =
        readOptional(j, "lastURL", p.lastURL, readURL) && readOptional(j, "opacity", p.opacity, readDouble);
    if (!ok) return std::nullopt;
    return p;
}

bool operator==(const MediaPreferences& a, const MediaPreferences& b) {
    if (a.lastURL.has_value() != b.lastURL.has_value()) return false;
    // Both links are present or both absent by now, so testing one is enough before reading the
    // two.
    if (a.lastURL && !canonicallyEqual(*a.lastURL, *b.lastURL)) return false;
    return a.opacity == b.opacity;
}

}  // namespace tolva
