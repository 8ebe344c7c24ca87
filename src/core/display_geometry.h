#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"

namespace tolva {

// One display, in the model's screen space (points, origin at the bottom-left
// corner of the primary display, y up).
struct DisplayGeometry {
    // The display's stable identifier; the value's identity.
    std::uint32_t id = 0;
    // The whole display.
    Rect frame;
    // The part of the display not taken by panels and docks.
    Rect visibleFrame;
    // Pixels per point.
    double scale = 1;

    // The frame's size in pixels, each side rounded halves away from zero.
    Size pixelSize() const;
    // The midpoint of the frame.
    Point center() const;

    // JSON form: {"id": n, "frame": [[x, y], [w, h]], "visibleFrame": …,
    // "scale": n}. Reading needs all four keys with values of the right kind
    // (an unsigned 32-bit id, finite numbers) and ignores unknown keys; any
    // fault gives nullopt.
    static std::optional<DisplayGeometry> fromJson(const nlohmann::ordered_json& j);

    friend bool operator==(const DisplayGeometry&, const DisplayGeometry&) = default;
};

nlohmann::ordered_json toJson(const DisplayGeometry& display);

}  // namespace tolva
