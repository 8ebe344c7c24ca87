#pragma once

#include <QPoint>

namespace tolva {

// How a wheel turn zooms a picture, the Linux way: one notch of a mouse
// wheel (120 eighths of a degree) is one step of the zoom keys, and the
// finer deltas of high-resolution wheels and touchpads zoom in proportion,
// so that a turn of the same length always zooms by the same amount
// whatever the device cuts it into.
struct WheelZoom {
    static constexpr double kAngleUnitsPerNotch = 120;
    // A touchpad that reports only pixels (no angle): this many pixels make
    // one notch.
    static constexpr double kPixelsPerNotch = 60;

    // The factor to multiply the zoom by: `step` to the power of the notches
    // turned (positive: away from the user, zoom in). A wheel turned with
    // Alt held arrives on the horizontal axis on X11, so a purely horizontal
    // delta counts as vertical. 1 for no movement.
    static double factor(QPoint angleDelta, QPoint pixelDelta, double step);
};

}  // namespace tolva
