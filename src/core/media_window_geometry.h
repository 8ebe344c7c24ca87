#pragma once

#include "core/rect.h"

namespace tolva {

// Fits the video frame into the video window.
class MediaWindowGeometry {
public:
    MediaWindowGeometry() = delete;

    // The largest frame of the aspect ratio (width / height) inside `bounds`,
    // centred horizontally when narrower, against the edge of greater y, its
    // size (and x when centred) floored to whole points. Bounds without area
    // or a ratio that is not positive give the bounds unchanged.
    static Rect videoFrame(const Rect& bounds, double aspect);
};

}  // namespace tolva
