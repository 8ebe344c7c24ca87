/*
 * Converts a display number and its rectangle to and from JSON. The region is built only after
 * both have been read, so a missing display fails the read instead of leaving the field's default
 * of 0.
 */
#include "core/capture_region.h"

#include "core/json_fields.h"

namespace tolva {

using namespace json_fields;

nlohmann::ordered_json CaptureRegion::toJson() const {
    Json j = Json::object();
    j["displayID"] = displayID;
    j["selection"] = rectToJson(selection);
    return j;
}

std::optional<CaptureRegion> CaptureRegion::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    const Json* id = present(j, "displayID");
    const auto displayID = id ? readUInt32(*id) : std::nullopt;
    if (!displayID) return std::nullopt;
    const Json* sel = present(j, "selection");
    const auto selection = sel ? rectFromJson(*sel) : std::nullopt;
    if (!selection) return std::nullopt;
    return CaptureRegion{*displayID, *selection};
}

}  // namespace tolva
