/*
 * Turns a wheel movement into a zoom factor, taking pixels only when no angle is reported.
 */
#include "pins/wheel_zoom.h"

#include <cmath>

namespace tolva {

namespace {

double along(QPoint delta) { return delta.y() != 0 ? delta.y() : delta.x(); }

}  // namespace

double WheelZoom::factor(QPoint angleDelta, QPoint pixelDelta, double step) {
    const double notches = !angleDelta.isNull()   ? along(angleDelta) / kAngleUnitsPerNotch
                           : !pixelDelta.isNull() ? along(pixelDelta) / kPixelsPerNotch
                                                  : 0.0;
    // Step 1.25 and angle -240 give -2 notches: 0.64.
    return std::pow(step, notches);
}

}  // namespace tolva
