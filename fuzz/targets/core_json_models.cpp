// The smaller JSON models of the core, each reader given the input's value
// and each member of an object: what a reader accepts writes back to the
// same value.

#include "core/annotation_color.h"
#include "core/capture_preset.h"
#include "core/capture_region.h"
#include "core/display_geometry.h"
#include "core/hotkey_action.h"
#include "core/layout_preset.h"
#include "core/modifier_set.h"
#include "core/placement_rect.h"
#include "core/placement_zone.h"
#include "core/rect.h"
#include "core/screen_draw_tool.h"
#include "support/round_trip.h"

using namespace tolva;
using Json = nlohmann::ordered_json;
using fuzz::checkRoundTrip;

namespace {

// Every reader gets the same value whatever its shape, so each one also meets objects written for
// the other models and has to refuse or round-trip them.
void readEveryModel(const Json& j) {
    checkRoundTrip(
        j, [](const Json& v) { return rectFromJson(v); }, rectToJson, "rect");
    checkRoundTrip(
        j, CaptureRegion::fromJson, [](const auto& v) { return v.toJson(); }, "capture region");
    checkRoundTrip(
        j, CapturePreset::fromJson, [](const auto& v) { return v.toJson(); }, "capture preset");
    // toJson serves several model types here, so its bare name would not tell the template which
    // overload is meant. The generic lambda settles it from the type the reader returned.
    checkRoundTrip(
        j, displayGeometryFromJson, [](const auto& v) { return toJson(v); }, "display geometry");
    checkRoundTrip(
        j, placementRectFromJson, [](const auto& v) { return toJson(v); }, "placement rect");
    checkRoundTrip(
        j, placementZoneFromJson, [](const auto& v) { return toJson(v); }, "placement zone");
    checkRoundTrip(
        j, layoutPresetFromJson, [](const auto& v) { return toJson(v); }, "layout preset");
    checkRoundTrip(
        j, [](const Json& v) { return hotkeyActionFromJson(v); }, hotkeyActionToJson, "hotkey action");
    checkRoundTrip(
        j, [](const Json& v) { return modifierSetFromJson(v); }, modifierSetToJson, "modifier set");
    checkRoundTrip(
        j, [](const Json& v) { return annotationColorFromJson(v); }, annotationColorToJson,
        "annotation colour");
    checkRoundTrip(
        j, screenDrawToolFromJson, [](const auto& v) { return toJson(v); }, "screen draw tool");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = fuzz::parseJson(fuzz::bytes(data, size));
    // Input that does not parse as JSON ends here, before a reader sees it.
    if (!json) return 0;
    readEveryModel(*json);
    // Goes one level down only: {"a":{"b":1}} tries the whole object and then {"b":1}, but not the
    // 1 inside. The type test matters because items() on a plain number or string yields that
    // value itself, which would be read a second time.
    if (json->is_object() || json->is_array())
        for (const auto& [key, value] : json->items()) readEveryModel(value);
    return 0;
}
