#pragma once

#include <cstddef>
#include <set>
#include <vector>

#include <xcb/xcb.h>
#include <QRegion>

#include "platform/x11/x11_top_level.h"

namespace tolva {

class X11GrabConnection;

// Keeps the contents of foreign top-level windows readable (Composite's
// automatic redirection) where windows of ours lie over them, and the
// windows read one by one (live window pins) while ours are shown; lets go
// of every other, so that without a window of ours nothing is redirected.
// A window that was covered before it was redirected is asked to paint the
// lost parts again. It owns the redirections and nothing else: it reads no
// pixels and never moves, maps or hides a window.
class X11ReadableWindows {
public:
    // Works on `connection`, which must outlive it.
    explicit X11ReadableWindows(X11GrabConnection& connection);

    std::vector<xcb_window_t> keepReadable(const std::vector<X11TopLevel>& stack,
                                           const std::set<xcb_window_t>& ours, const QRegion& arriving,
                                           bool countStraight);
    // Keeps `target` readable for reads of it alone from now on, `above`
    // being what the windows over it cover; false when it went meanwhile.
    bool keepReadableAlone(const X11TopLevel& target, const QRegion& above);
    void awaitRepaint();
    void releaseRedirections();

    // Marks `window` as one of ours that never needs what lies under it read
    // in advance.
    void drawStraight(xcb_window_t window) { straight_.insert(window); }
    bool drawsStraight(xcb_window_t window) const { return straight_.count(window) > 0; }
    std::size_t redirectedCount() const { return redirected_.size(); }

private:
    void exposeAgain(xcb_window_t w, const QRegion& region, int depth = 0);

    X11GrabConnection& server_;
    xcb_connection_t* c;
    // Foreign top-level windows this connection redirected, so that their
    // contents stay readable under windows of ours; none while no window of
    // ours is shown (every window then goes to the screen the plain way).
    std::set<xcb_window_t> redirected_;
    // Foreign windows read one by one (live window pins): kept redirected
    // while windows of ours are shown.
    std::set<xcb_window_t> windowReads_;
    // Windows of ours that never need what lies under them read in advance.
    std::set<xcb_window_t> straight_;
    std::size_t reported_ = 0;
};

}  // namespace tolva
