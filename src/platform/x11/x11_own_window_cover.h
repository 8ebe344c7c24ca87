#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>

#include <xcb/xcb.h>
#include <QRect>
#include <QRegion>

#include "platform/x11/x11_top_level.h"

namespace tolva {

// Which of our windows a grab has to read around, and where: those of ours
// in the stack that are shown over an area, each counted with the reach of
// the shadow a compositing manager may draw around it. Only arithmetic on
// what the stack said: it asks the server nothing.
class X11OwnWindowCover {
public:
    // `ours`: our top-levels in `stack`; `clientsOf`: our own windows in
    // each (the top-level itself, or those the window manager framed);
    // `shadowReach`: how far past each the shadow counts.
    X11OwnWindowCover(std::vector<X11TopLevel> stack, std::set<xcb_window_t> ours,
                      std::multimap<xcb_window_t, xcb_window_t> clientsOf, int shadowReach);

    // Our shown top-levels over `area` (their shadows included), bottom up.
    std::vector<xcb_window_t> on(QRect area) const;
    // What `windows` (with their shadows) cover of `area`.
    QRegion covered(const std::vector<xcb_window_t>& windows, QRect area) const;
    // `tops` and, after each, our own windows in it.
    std::vector<xcb_window_t> withClients(const std::vector<xcb_window_t>& tops) const;
    // Our windows that the window manager put into frames, each with its
    // frame, for those of `tops`.
    std::vector<std::pair<X11TopLevel, xcb_window_t>> framed(const std::vector<xcb_window_t>& tops) const;

private:
    QRect withShadow(QRect outer) const;

    std::vector<X11TopLevel> stack_;
    std::set<xcb_window_t> ours_;
    std::multimap<xcb_window_t, xcb_window_t> clientsOf_;
    int shadowReach_ = 0;
};

}  // namespace tolva
