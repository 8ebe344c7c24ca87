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
    // The user pressed on the window where the window never sees the press
    // (in a window of a helper process inside it): from then on, moves are
    // the user's, not the window manager's to undo.
    static void userTookOver(QWindow* window);

    // Asks a compositing manager to keep compositing the window even when it
    // covers a whole monitor (_NET_WM_BYPASS_COMPOSITOR = 2). Some (xfwm4)
    // otherwise hand a full-screen override-redirect window the screen
    // directly and do not repaint what it leaves when it moves away. Call
    // before the window is first shown.
    static void keepComposited(QWindow* window);

    // Qt can report one of our windows deactivated while the X server still
    // has the keyboard focus in it: a focus-out of another window of ours,
    // hidden just before, settles late. When that is so, Qt is told the
    // window is active again and the answer is true; false when the focus
    // has really gone elsewhere, and off X11.
    static bool reclaimStrayDeactivation(QWindow* window);
};

}  // namespace tolva
