#pragma once

#include <QImage>

#include "core/size.h"

namespace tolva {

// The result of one live refresh: the new pixels, and the size in points of
// what was captured (the region's selection size, or the window's size now).
struct LiveCaptureFrame {
    QImage image;
    Size pointSize;
};

}  // namespace tolva
