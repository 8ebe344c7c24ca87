/*
 * Settles the size first, since x is measured back from the right edge by the width.
 */
#include "notes/notes_window_geometry.h"

#include <algorithm>

namespace tolva {

QRect NotesWindowGeometry::defaultFrame(const QRect& visibleArea, QSize requested) {
    // An area 400 wide starting at 0 leaves 352, so the minimum 360 wins and x becomes 16.
    const int width =
        std::min(requested.width(), std::max(visibleArea.width() - 2 * kInset, kMinimumSize.width()));
    const int height =
        std::min(requested.height(), std::max(visibleArea.height() - 2 * kInset, kMinimumSize.height()));
    const int x = visibleArea.x() + visibleArea.width() - width - kInset;
    const int y = visibleArea.y() + kInset;
    return QRect(x, y, width, height);
}

}  // namespace tolva
