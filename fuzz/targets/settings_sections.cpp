// Every section reader of the settings document on its own: the input's
// JSON value goes to each reader, and so does each member of an object (a
// whole document then feeds every section its own part). What a reader
// accepts must write back to the same value.

#include "core/app_settings.h"
#include "support/round_trip.h"

using namespace tolva;
using fuzz::checkRoundTrip;

namespace {

void readEverySection(const nlohmann::ordered_json& j) {
    checkRoundTrip(
        j, CapturePreferences::fromJson, [](const auto& v) { return v.toJson(); }, "capture");
    checkRoundTrip(
        j, FloatPreferences::fromJson, [](const auto& v) { return v.toJson(); }, "float");
    checkRoundTrip(
        j, MediaPreferences::fromJson, [](const auto& v) { return v.toJson(); }, "media");
    checkRoundTrip(
        j, ClipboardPreferences::fromJson, [](const auto& v) { return v.toJson(); }, "clipboard");
    checkRoundTrip(
        j, placementPreferencesFromJson, [](const auto& v) { return toJson(v); }, "placement");
    checkRoundTrip(
        j, AnnotationPreferences::fromJson, [](const auto& v) { return v.toJson(); }, "annotation");
    checkRoundTrip(
        j, screenDrawPreferencesFromJson, [](const auto& v) { return toJson(v); }, "screenDraw");
    checkRoundTrip(
        j, notePreferencesFromJson, [](const auto& v) { return toJson(v); }, "notes");
    checkRoundTrip(
        j, calendarPreferencesFromJson, [](const auto& v) { return toJson(v); }, "calendar");
    checkRoundTrip(
        j, translatePreferencesFromJson, [](const auto& v) { return toJson(v); }, "translate");
    checkRoundTrip(
        j, ScreenshotPreferences::fromJson, [](const auto& v) { return v.toJson(); }, "screenshots");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = fuzz::parseJson(fuzz::bytes(data, size));
    if (!json) return 0;
    readEverySection(*json);
    if (json->is_object())
        for (const auto& [key, value] : json->items()) readEverySection(value);
    return 0;
}
