/*
 * Computes the largest video frame of a given ratio that fits the window.
 */
#include "core/media_window_geometry.h"

#include <cmath>

namespace tolva {

Rect MediaWindowGeometry::videoFrame(const Rect& bounds, double aspect) {
    if (!(bounds.width() > 0) || !(bounds.height() > 0) || !(aspect > 0)) return bounds;
    double x, width, height;
    // With bounds of 800 × 600 at the origin, a ratio of 2 exceeds 1.33, so the frame is 800 × 400
    // at y 200.
    if (aspect <= bounds.width() / bounds.height()) {
        height = bounds.height();
        width = std::floor(aspect * height);
        x = std::floor(bounds.midX() - width / 2);
    } else {
        width = bounds.width();
        x = bounds.minX();
        height = std::floor(bounds.width() / aspect);
    }
    return Rect(x, bounds.maxY() - height, width, height);
}

}  // namespace tolva
