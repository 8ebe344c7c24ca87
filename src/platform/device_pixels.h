#pragma once

#include <vector>

#include <QRect>
#include <QRectF>

namespace tolva {

// X11 reports positions and sizes in device pixels; Qt lays its desktop out
// in its own units when it scales the interface (QT_SCALE_FACTOR, per-screen
// factors, a high Xft.dpi): each screen keeps its top-left corner and its
// size is divided by the screen's factor. This is the one conversion from the
// first to the second, applied where X11 answers come in.
class DevicePixels {
public:
    struct Screen {
        QRect native;   // in device pixels, as the X server has it
        QRect desktop;  // the same screen in Qt's desktop units
    };

    DevicePixels() = default;
    explicit DevicePixels(std::vector<Screen> screens) : screens_(std::move(screens)) {}
    // From the screens Qt knows now (GUI thread); none without an application.
    static DevicePixels current();

    // The rectangle in Qt's desktop units, by the screen that holds its
    // centre (else the one it overlaps most, else the first). Unchanged
    // without screens or where the factor is 1.
    QRectF toDesktop(const QRect& native) const;

private:
    std::vector<Screen> screens_;
};

}  // namespace tolva
