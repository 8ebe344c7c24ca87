/*
 * Bundles a copy of the display list with the one height that placements use to flip y.
 */
#include "placement/window_display_context.h"

namespace tolva {

std::optional<WindowDisplayContext> WindowDisplayContext::current(
    const std::vector<DisplayGeometry>& displays) {
    if (displays.empty()) return std::nullopt;
    double height = displays.front().frame.height();
    for (const DisplayGeometry& d : displays) {
        if (d.frame.origin.x == 0 && d.frame.origin.y == 0) {
            height = d.frame.height();
            break;
        }
    }
    // Written as a negation so that a NaN height is refused too.
    if (!(height > 0)) return std::nullopt;
    return WindowDisplayContext{displays, height};
}

}  // namespace tolva
