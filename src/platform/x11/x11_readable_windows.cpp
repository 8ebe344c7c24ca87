#include "platform/x11/x11_readable_windows.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <xcb/composite.h>
#include <QLoggingCategory>

#include "platform/x11/x11_grab_connection.h"
#include "platform/x11/xcb_reply.h"

namespace tolva {

namespace {

Q_LOGGING_CATEGORY(lcGrab, "com.brellin.tarnwick.capture", QtInfoMsg)

}  // namespace

X11ReadableWindows::X11ReadableWindows(X11GrabConnection& connection)
    : server_(connection), c(connection.c) {}

// Redirects the foreign top-levels that lie under windows of ours (those
// of `ours` that are mapped, and `arriving`, where one is about to map),
// plus the windows read one by one, and lets go of every other. A window
// redirected before ours covers it keeps all its contents: the server
// fills its new pixmap from the screen. One that was already covered has
// lost those parts: they are exposed again so that its program repaints
// them, and it is returned (the caller waits for the repaint). Without a
// compositing manager only: one keeps every window readable itself.
std::vector<xcb_window_t> X11ReadableWindows::keepReadable(const std::vector<X11TopLevel>& stack,
                                                           const std::set<xcb_window_t>& ours,
                                                           const QRegion& arriving, bool countStraight) {
    if (!server_.composite) return {};
    if (server_.compositorRunning()) {
        releaseRedirections();
        return {};
    }
    // Only what lies on the screen: a window of ours parked off it covers
    // nothing, also where the window manager keeps windows of its own
    // off the screen.
    const QRect desktop(0, 0, server_.screen->width_in_pixels, server_.screen->height_in_pixels);
    QRegion mapped;
    QRegion cover = arriving.intersected(desktop);
    for (const X11TopLevel& t : stack) {
        if (!ours.count(t.id) || !t.viewable) continue;
        const QRect shown = t.outer.intersected(desktop);
        mapped += shown;
        if (countStraight || !straight_.count(t.id)) cover += shown;
    }
    std::set<xcb_window_t> want;
    const bool anyOfOurs = !cover.isEmpty() || !mapped.isEmpty();
    for (const X11TopLevel& t : stack) {
        if (ours.count(t.id) || !t.viewable || !t.inputOutput) continue;
        if (cover.intersects(t.outer) || (anyOfOurs && windowReads_.count(t.id))) want.insert(t.id);
    }
    if (!anyOfOurs) windowReads_.clear();
    for (auto it = redirected_.begin(); it != redirected_.end();) {
        if (want.count(*it)) {
            ++it;
            continue;
        }
        xcb_composite_unredirect_window(c, *it, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        it = redirected_.erase(it);
    }
    std::vector<xcb_window_t> fresh;
    for (const X11TopLevel& t : stack) {
        if (!want.count(t.id) || redirected_.count(t.id)) continue;
        auto err = xcbOwn(xcb_request_check(
            c, xcb_composite_redirect_window_checked(c, t.id, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
        if (err) continue;  // gone meanwhile
        redirected_.insert(t.id);
        const QRegion lost = mapped.intersected(t.outer);
        if (lost.isEmpty()) continue;
        exposeAgain(t.id, lost.translated(-t.outer.topLeft() - QPoint(t.border, t.border)));
        fresh.push_back(t.id);
    }
    xcb_flush(c);
    server_.discardPendingErrors();
    if (redirected_.size() != reported_) {
        reported_ = redirected_.size();
        qCDebug(lcGrab) << "Foreign windows kept readable under ours:" << reported_;
    }
    return fresh;
}

bool X11ReadableWindows::keepReadableAlone(const X11TopLevel& target, const QRegion& above) {
    const xcb_window_t top = target.id;
    if (!redirected_.count(top) && !server_.compositorRunning()) {
        // Read from now on out of a pixmap of its own, which starts as the
        // screen shows it: the parts other windows hide are painted anew.
        auto err = xcbOwn(xcb_request_check(
            c, xcb_composite_redirect_window_checked(c, top, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
        if (err) return false;
        redirected_.insert(top);
        const QRegion hiddenPart = above.intersected(target.outer);
        if (!hiddenPart.isEmpty()) {
            exposeAgain(
                top, hiddenPart.translated(-target.outer.topLeft() - QPoint(target.border, target.border)));
            awaitRepaint();
        }
    }
    windowReads_.insert(top);
    return true;
}

// Asks the program of window `w` (and of its mapped inner windows) to
// paint `region` (in `w`'s coordinates) again.
void X11ReadableWindows::exposeAgain(xcb_window_t w, const QRegion& region, int depth) {
    if (region.isEmpty()) return;
    for (const QRect& r : region)
        xcb_clear_area(c, 1, w, std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()),
                       std::uint16_t(r.height()));
    if (depth >= 4) return;
    auto tree = xcbOwn(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree) return;
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    const int n = std::min(xcb_query_tree_children_length(tree.get()), 64);
    for (int i = 0; i < n; ++i) {
        auto a = xcbOwn(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr));
        auto g = xcbOwn(xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr));
        if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        const QPoint inner(g->x + g->border_width, g->y + g->border_width);
        const QRegion part = region.intersected(QRect(inner, QSize(g->width, g->height)));
        exposeAgain(kids[i], part.translated(-inner), depth + 1);
    }
}

// Programs repaint what was exposed within a frame or two; one that does
// not in time leaves those parts as the screen last showed them.
void X11ReadableWindows::awaitRepaint() {
    auto sync = xcbOwn(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void X11ReadableWindows::releaseRedirections() {
    for (xcb_window_t w : redirected_)
        xcb_composite_unredirect_window(c, w, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    redirected_.clear();
    windowReads_.clear();
    xcb_flush(c);
    server_.discardPendingErrors();
}

}  // namespace tolva
