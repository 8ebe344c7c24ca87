/*
 * Derives pixel size and centre from a display's frame and converts the record to and from JSON.
 * The reader looks up all four keys first, then checks the values, and hands the record out only
 * when all have passed.
 */
#include "core/display_geometry.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/json_uint32.h"

namespace tolva {

Size DisplayGeometry::pixelSize() const {
    // A frame 1463 points wide at scale 1.5 gives 2194.5, which becomes 2195 pixels.
    return {roundHalfAwayFromZero(frame.width() * scale), roundHalfAwayFromZero(frame.height() * scale)};
}

Point DisplayGeometry::center() const { return frame.mid(); }

std::optional<DisplayGeometry> displayGeometryFromJson(const nlohmann::ordered_json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto id = j.find("id");
    const auto frame = j.find("frame");
    const auto visible = j.find("visibleFrame");
    const auto scale = j.find("scale");
    if (id == j.end() || frame == j.end() || visible == j.end() || scale == j.end()) return std::nullopt;

    DisplayGeometry d;
    const auto idValue = uint32FromJson(*id);
    const auto frameValue = rectFromJson(*frame);
    const auto visibleValue = rectFromJson(*visible);
    if (!idValue || !frameValue || !visibleValue || !scale->is_number()) return std::nullopt;
    d.scale = scale->get<double>();
    // JSON text cannot express infinity or NaN, but a JSON value built in memory can hold them.
    if (!std::isfinite(d.scale)) return std::nullopt;
    d.id = *idValue;
    d.frame = *frameValue;
    d.visibleFrame = *visibleValue;
    return d;
}

// The ordered type keeps the keys in the order they are added here.
nlohmann::ordered_json toJson(const DisplayGeometry& display) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = display.id;
    j["frame"] = rectToJson(display.frame);
    j["visibleFrame"] = rectToJson(display.visibleFrame);
    j["scale"] = display.scale;
    return j;
}

}  // namespace tolva
