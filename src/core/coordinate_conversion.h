#pragma once

#include "core/rect.h"

namespace tolva::CoordinateConversion {

// Flips a rectangle between the screen space (origin at the bottom-left of the
// primary display, y up) and the window-list space (origin at its top-left,
// y down). Both directions are the same formula and each is its own inverse:
// x = minX, y = primaryScreenHeight − maxY, size of the standardised rectangle.
Rect appKitToAccessibility(const Rect& rect, double primaryScreenHeight);
Rect accessibilityToAppKit(const Rect& rect, double primaryScreenHeight);

}  // namespace tolva::CoordinateConversion
