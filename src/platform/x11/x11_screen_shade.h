#pragma once

class QWindow;

namespace tolva {

// The screen under one of our windows, darkened where it is by the X server.
class X11ScreenShade {
public:
    X11ScreenShade() = delete;

    // Whether a window of ours with no background of its own shows the
    // screen under it the moment it is on the screen: on X11, mapped, and
    // not redirected (no compositing manager, nor another client, draws it
    // from a picture of its own).
    static bool showsScreenUnder(QWindow* window);
    // Darkens what `window` (see above: mapped, raised, just back on the
    // screen) shows by `alpha` of black at once, before the program paints
    // it: the server blends in place, and no buffer of the window's size is
    // made or touched on either side.
    static void darkenInPlace(QWindow* window, double alpha);
};

}  // namespace tolva
