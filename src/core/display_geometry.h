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

    friend bool operator==(const DisplayGeometry&, const DisplayGeometry&) = default;
};

// JSON form: {"id": n, "frame": [[x, y], [w, h]], "visibleFrame": …, "scale": n}.
nlohmann::ordered_json toJson(const DisplayGeometry& display);
// Needs all four keys with values of the right kind (a whole id that fits 32
// unsigned bits, finite numbers) and ignores unknown keys; any fault gives
// nullopt.
std::optional<DisplayGeometry> displayGeometryFromJson(const nlohmann::ordered_json& j);

}  // namespace tolva
