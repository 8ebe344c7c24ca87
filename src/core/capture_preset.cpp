/*
 * Converts one named region to and from JSON and decides when two presets are equal. Reading takes
 * id, name and region in turn and gives up at the first it cannot get, so no preset is built with
 * a default in place of a missing part.
 */
#include "core/capture_preset.h"

#include "core/canonical_text.h"
#include "core/json_fields.h"

namespace tolva {

using namespace json_fields;

nlohmann::ordered_json CapturePreset::toJson() const {
    Json j = Json::object();
    j["id"] = uuidText(id);
    j["name"] = name.toStdString();
    j["region"] = region.toJson();
    return j;
}

std::optional<CapturePreset> CapturePreset::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    const Json* idValue = present(j, "id");
    const auto id = idValue ? readUuid(*idValue) : std::nullopt;
    if (!id) return std::nullopt;
    const Json* nameValue = present(j, "name");
    auto name = nameValue ? readString(*nameValue) : std::nullopt;
    if (!name) return std::nullopt;
    const Json* regionValue = present(j, "region");
    const auto region = regionValue ? CaptureRegion::fromJson(*regionValue) : std::nullopt;
    if (!region) return std::nullopt;
    return CapturePreset{*id, std::move(*name), *region};
}

// Equality goes beyond the id: a renamed preset differs, but the same name in another Unicode
// spelling does not.
bool operator==(const CapturePreset& a, const CapturePreset& b) {
    return a.id == b.id && canonicallyEqual(a.name, b.name) && a.region == b.region;
}

}  // namespace tolva
