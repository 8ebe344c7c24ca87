#pragma once

#include <QSizeF>

#include "core/rect.h"

namespace tolva {

// Whether a window landed in its zone. A program that sizes its window in
// steps (a terminal's character cell, from its size hints) can only come
// close: the frame may fall short of the zone by less than one step on each
// axis, as long as it lies inside the zone and keeps to one of its edges on
// each axis (the window manager anchors it by its gravity, usually the
// top-left corner). Everything else must be within `tolerance`.
class ZoneFit {
public:
    ZoneFit() = delete;

    static bool fits(const Rect& frame, const Rect& zone, QSizeF increments, double tolerance);
};

}  // namespace tolva
