/*
 * Converts the capture settings to and from JSON and picks the live pins' refresh interval from
 * four steps. Reading fills a default-built object key by key; presets and the last region bring
 * their own JSON code, and a failure in either discards the whole result.
 */
#include "core/capture_preferences.h"

#include <cmath>

#include "core/json_fields.h"

namespace tolva {

using namespace json_fields;

double CapturePreferences::resolvedLivePinRefreshSeconds() const {
    double best = 0.5;
    for (const double candidate : {1.0, 2.0, 5.0}) {
        // Only a strictly smaller distance wins, and the steps rise. For 1.5 the distance falls
        // from 1.0 at 0.5 to 0.5 at 1.0; the equal 0.5 at 2.0 changes nothing, so the result is
        // 1.0. Infinity, like NaN, never compares smaller and leaves 0.5.
        if (std::abs(candidate - livePinRefreshSeconds) < std::abs(best - livePinRefreshSeconds)) best = candidate;
    }
    return best;
}

nlohmann::ordered_json CapturePreferences::toJson() const {
    Json j = Json::object();
    j["playShutterSound"] = playShutterSound;
    j["copyToClipboardWhenSaving"] = copyToClipboardWhenSaving;
    j["includeCursor"] = includeCursor;
    j["ocrPreviewAutoDismissSeconds"] = ocrPreviewAutoDismissSeconds;
    // The raw value is written, so saving does not round it to a step.
    j["livePinRefreshSeconds"] = livePinRefreshSeconds;
    Json list = Json::array();
    for (const CapturePreset& preset : presets) list.push_back(preset.toJson());
    j["presets"] = std::move(list);
    if (lastRegion) j["lastRegion"] = lastRegion->toJson();
    return j;
}

namespace {
std::optional<std::vector<CapturePreset>> readPresets(const Json& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<CapturePreset> presets;
    presets.reserve(v.size());
    for (const Json& element : v) {
        auto preset = CapturePreset::fromJson(element);
        // One unreadable preset fails the whole list, and through it the whole object.
        if (!preset) return std::nullopt;
        presets.push_back(std::move(*preset));
    }
    return presets;
}

// The outer optional is empty on failure; the inner one is the field's own type.
std::optional<std::optional<CaptureRegion>> readLastRegion(const Json& v) {
    auto region = CaptureRegion::fromJson(v);
    if (!region) return std::nullopt;
    return std::optional<CaptureRegion>(*region);
}
}  // namespace

std::optional<CapturePreferences> CapturePreferences::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    CapturePreferences p;
    // The chain stops at the first bad value, when p may be partly filled, so p is returned only
    // if all of it succeeded.
    const bool ok = readOptional(j, "playShutterSound", p.playShutterSound, readBool) &&
                    readOptional(j, "copyToClipboardWhenSaving", p.copyToClipboardWhenSaving, readBool) &&
                    readOptional(j, "includeCursor", p.includeCursor, readBool) &&
                    readOptional(j, "ocrPreviewAutoDismissSeconds", p.ocrPreviewAutoDismissSeconds, readInt64) &&
                    readOptional(j, "livePinRefreshSeconds", p.livePinRefreshSeconds, readDouble) &&
                    readOptional(j, "presets", p.presets, readPresets) &&
                    readOptional(j, "lastRegion", p.lastRegion, readLastRegion);
    if (!ok) return std::nullopt;
    return p;
}

}  // namespace tolva
