#pragma once

class QWindow;

namespace tolva {

// Window-manager hints Qt has no flag for. Each call does nothing when the
// application does not run on an X server.
class X11WindowHints {
public:
    X11WindowHints() = delete;

    // Shown on every desktop, and left out of task bars and pagers. Call
    // after the native window exists, best before it is first shown.
    static void makeStickyUtility(QWindow* window);
};

}  // namespace tolva
