#pragma once

#include <QImage>

#include "core/display_geometry.h"

namespace tolva {

// One frozen capture of one whole display: the display as it was when the
// capture was taken, and its pixels (the display's pixel size; crops map
// points to pixels with the image's own size). Made only by the capture
// service; a list from one pass is in display order (left to right, then top
// to bottom).
struct DisplaySnapshot {
    DisplayGeometry display;
    QImage image;
};

}  // namespace tolva
