#pragma once

class QWindow;

namespace tolva {

// Window-manager hints Qt has no flag for. Each call does nothing when the
// application does not run on an X server.
class X11WindowHints {
public:
    X11WindowHints() = delete;

    // Shown on every desktop, and left out of task bars and pagers, on every
    // showing: window managers clear these hints when a window is hidden, so
    // they go on again before each map and are checked after it. A frameless
    // window also keeps the position the program chose: where the window
    // manager placed it elsewhere on its map, it is moved back once. Call
    // after the native window exists, best before it is first shown.
    static void makeStickyUtility(QWindow* window);
};

}  // namespace tolva
