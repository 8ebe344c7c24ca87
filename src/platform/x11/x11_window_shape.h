#pragma once

#include <cstdint>
#include <vector>

#include <QRect>

class QWindow;

namespace tolva {

// The X Shape extension for our own windows: a window's visible outline
// (bounding shape) cut to a set of rectangles, so that the desktop beneath
// shows, live, everywhere else. Unlike a widget mask, an empty set really
// leaves nothing of the window on the screen. Rectangles are in the window's
// native pixels. Every call does nothing when the application does not run
// on an X server with the extension.
class X11WindowShape {
public:
    X11WindowShape() = delete;

    // Whether the X server shapes windows (false off X11).
    static bool available();
    // Shows only `rects` of the window; where the bounding shape does not
    // reach, the window neither shows nor takes the pointer.
    static void setBounding(QWindow* window, const std::vector<QRect>& rects);
    // The whole window shows again.
    static void clearBounding(QWindow* window);
    // Where `window` (any window, by its id; native pixels) takes the
    // pointer; elsewhere the pointer reaches what lies under it. Empty: all
    // of the window. A window gone meanwhile is no error worth a warning.
    static void setPointerArea(std::uint32_t window, const std::vector<QRect>& rects);
};

}  // namespace tolva
