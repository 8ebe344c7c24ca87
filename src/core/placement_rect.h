#pragma once

#include <optional>

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include "core/rect.h"

namespace tolva {

// A window zone in fractions of a display's visible frame, origin at the
// frame's top-left corner and y growing downward: (0, 0, 1, 0.5) is the top
// half. The stored values are not limited; frame() and percentDescription()
// work on clamped(), while isUsable, equality and JSON use them as stored.
struct PlacementRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static const PlacementRect full;

    // Both stored sides at least 3 per cent.
    bool isUsable() const { return width >= 0.03 && height >= 0.03; }
    // Brought into the unit square: each side 0.03 … 1, then the origin moved
    // so the zone does not leave the square.
    PlacementRect clamped() const;
    // The window frame on the visible frame `visibleFrame` (screen space, y
    // up), in whole points, at least 1 × 1 and inside the visible frame; the
    // zero rectangle for an empty visible frame.
    Rect frame(const Rect& visibleFrame) const;
    // The clamped width and height in whole per cent: "50% × 100%".
    QString percentDescription() const;

    friend bool operator==(const PlacementRect&, const PlacementRect&) = default;
};

inline constexpr PlacementRect PlacementRect::full{0, 0, 1, 1};

// {"x", "y", "width", "height"}, the stored values. A non-finite value is
// carried into the JSON value unchanged; the record's writer refuses it.
nlohmann::ordered_json toJson(const PlacementRect& rect);
// All four keys are required as finite numbers; other keys are ignored.
std::optional<PlacementRect> placementRectFromJson(const nlohmann::ordered_json& json);

}  // namespace tolva
