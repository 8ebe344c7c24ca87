#pragma once

#include <optional>
#include <vector>

#include "core/display_geometry.h"

namespace tolva {

// The displays of one placement with the primary display's height, which
// turns screen space (y up) into window-list space (y down).
struct WindowDisplayContext {
    std::vector<DisplayGeometry> displays;
    double primaryScreenHeight = 0;

    // The primary height is that of the first display whose frame starts at
    // (0, 0), else of the first display. None for an empty list or a height
    // that is not positive.
    static std::optional<WindowDisplayContext> current(const std::vector<DisplayGeometry>& displays);
};

}  // namespace tolva
