#pragma once

#include <QRect>
#include <QSize>

namespace tolva {

// Where the notepad opens when no frame of it was saved, in Qt's screen
// coordinates (y down).
class NotesWindowGeometry {
public:
    NotesWindowGeometry() = delete;

    static constexpr QSize kDefaultSize{380, 560};
    static constexpr QSize kMinimumSize{360, 240};
    static constexpr int kInset = 24;

    // The top-right corner of the visible area, 24 px inside it; smaller than
    // asked only when the area is small, never below the minimum size.
    static QRect defaultFrame(const QRect& visibleArea, QSize requested = kDefaultSize);
};

}  // namespace tolva
