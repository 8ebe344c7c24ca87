#pragma once

#include <optional>
#include <vector>

#include "core/display_geometry.h"
#include "core/rect.h"

namespace tolva::DisplayNavigator {

// The displays in display order: left to right by the frame's minX, and top to
// bottom (larger minY first) among displays with the same minX. Stable.
std::vector<DisplayGeometry> sorted(std::vector<DisplayGeometry> displays);

// The index of the display `rect` belongs to: the first whose frame contains
// the rectangle's midpoint, else the one sharing the largest area with it (the
// earlier on a tie, so a rectangle touching no display gives 0); nullopt for
// no displays.
std::optional<int> index(const Rect& rect, const std::vector<DisplayGeometry>& displays);

// The neighbouring index in `direction` (negative steps back, anything else
// forward), wrapping around within 0 ..< count; 0 when count is not positive.
int nextIndex(int from, int count, int direction);

// `frame` placed at the same relative position on the display `to` as it has
// on `from` (by their visible frames), shrunk to fit, kept inside and rounded
// to whole points. A source with an empty visible frame gives the target's
// visible frame.
Rect move(const Rect& frame, const DisplayGeometry& from, const DisplayGeometry& to);

}  // namespace tolva::DisplayNavigator
