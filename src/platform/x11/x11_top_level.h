#pragma once

#include <xcb/xcb.h>
#include <QRect>

namespace tolva {

// The parts of a top-level window (a child of the root) the screen grabber
// needs, as the server told them when the stack was read.
struct X11TopLevel {
    xcb_window_t id = 0;
    QRect outer;  // including the border, desktop pixels
    int border = 0;
    xcb_visualid_t visual = 0;
    bool viewable = false;
    bool inputOutput = false;
    bool shaped = false;
};

}  // namespace tolva
