/*
 * Looks up a window's frame in the X11 window list and compares frames value by value, to within a
 * tolerance.
 */
#include "window_frames.h"

#include <cmath>

#include "platform/display_list.h"
#include "platform/x11/x11_window_list.h"

namespace tolva::test {

std::optional<Rect> managedFrame(std::uint32_t window, const IDisplayList& displays) {
    // A new list is made for each call. The frame found is converted by the displays' screen
    // space; a window not listed gives nullopt.
    X11WindowList list;
    for (const ListedWindow& w : list.frontToBack())
        if (w.id == window) return displays.screenSpace().toModel(w.frame);
    return std::nullopt;
}

bool framesWithin(const Rect& a, const Rect& b, double tolerance) {
    return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance &&
           std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

}  // namespace tolva::test
