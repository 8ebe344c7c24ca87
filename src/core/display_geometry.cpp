#include "core/display_geometry.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace tolva {

Size DisplayGeometry::pixelSize() const {
    return {roundHalfAwayFromZero(frame.width() * scale), roundHalfAwayFromZero(frame.height() * scale)};
}

Point DisplayGeometry::center() const { return frame.mid(); }

namespace {

std::optional<std::uint32_t> readId(const nlohmann::ordered_json& j) {
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        return static_cast<std::uint32_t>(v);
    }
    if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        return static_cast<std::uint32_t>(v);
    }
    return std::nullopt;
}

}  // namespace

std::optional<DisplayGeometry> DisplayGeometry::fromJson(const nlohmann::ordered_json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto id = j.find("id");
    const auto frame = j.find("frame");
    const auto visible = j.find("visibleFrame");
    const auto scale = j.find("scale");
    if (id == j.end() || frame == j.end() || visible == j.end() || scale == j.end()) return std::nullopt;

    DisplayGeometry d;
    const auto idValue = readId(*id);
    const auto frameValue = rectFromJson(*frame);
    const auto visibleValue = rectFromJson(*visible);
    if (!idValue || !frameValue || !visibleValue || !scale->is_number()) return std::nullopt;
    d.scale = scale->get<double>();
    if (!std::isfinite(d.scale)) return std::nullopt;
    d.id = *idValue;
    d.frame = *frameValue;
    d.visibleFrame = *visibleValue;
    return d;
}

nlohmann::ordered_json toJson(const DisplayGeometry& display) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = display.id;
    j["frame"] = rectToJson(display.frame);
    j["visibleFrame"] = rectToJson(display.visibleFrame);
    j["scale"] = display.scale;
    return j;
}

}  // namespace tolva
