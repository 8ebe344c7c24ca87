/*
 * Measures a window of another program, asks the window manager to move or resize it, and waits
 * for the outcome. The position, size and set calls rest on geometry(), which gives the client's
 * corner in root pixels and its decorations; primaryOrigin_ shifts positions to and from the
 * primary display. The set calls then watch the window, un-maximise it and send one request
 * through moveResize(). Window events end up in changed_, which the waiting calls consume. A
 * window must have been watched, by position() or a set call, before a wait can notice it;
 * otherwise the wait runs to its limit.
 */
#include "platform/x11/x11_window_mover.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <poll.h>
#include <xcb/xcb.h>
#include <QElapsedTimer>

namespace tolva {

namespace {

// Counted in 32-bit words, as xcb_get_property takes its length, so up to 4096 bytes are read; a
// longer property is cut there.
constexpr std::uint32_t kMaxPropertyWords = 1024;

// _NET_MOVERESIZE_WINDOW: north-west gravity in the low byte, then one bit for
// each of x, y, width and height that is given, then the source of the
// request: a pager, a tool acting for the user, which window managers obey.
constexpr std::uint32_t kGravityNorthWest = 1;
// moveResize() takes these same bits as its presentFlags and puts them into the message unchanged,
// so their positions are fixed by the message format.
constexpr std::uint32_t kPresentX = 1u << 8;
constexpr std::uint32_t kPresentY = 1u << 9;
constexpr std::uint32_t kPresentWidth = 1u << 10;
constexpr std::uint32_t kPresentHeight = 1u << 11;
// It sits in bits 12 and up of the move-resize message, but fills a word of its own in the
// _NET_WM_STATE message.
constexpr std::uint32_t kSourcePager = 2;
// The action word of a _NET_WM_STATE message: 0 takes the named states away.
constexpr std::uint32_t kStateRemove = 0;

// Long enough for any window manager to un-maximise; it usually takes one
// round trip.
constexpr int kRestoreWaitMs = 250;

}  // namespace

// An empty primaryOrigin is allowed: positions then count from the root window's corner.
X11WindowMover::X11WindowMover(std::function<QPoint()> primaryOrigin, const char* display)
    : lazy_(display), primaryOrigin_(std::move(primaryOrigin)) {}

X11WindowMover::~X11WindowMover() = default;

std::uint32_t X11WindowMover::atom(const char* name) { return atoms_.atom(connection(), name); }

// A missing property, a failed request and a format other than 32 bits all give an empty list, so
// callers need only one check.
std::vector<std::uint32_t> X11WindowMover::cardinals(std::uint32_t window, std::uint32_t property,
                                                     std::uint32_t type) {
    auto reply = xcbOwn(xcb_get_property_reply(
        connection(), xcb_get_property(connection(), 0, window, property, type, 0, kMaxPropertyWords),
        nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length comes in bytes, so 16 bytes make 4 items. The items are copied because they lie
    // inside the reply, which is freed on return.
    return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

// Read from the root at each call, so the answer follows a window manager that is replaced while
// we run.
bool X11WindowMover::supports(const char* hint) {
    const std::vector<std::uint32_t> supported = cardinals(root(), atom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return std::find(supported.begin(), supported.end(), atom(hint)) != supported.end();
}

bool X11WindowMover::canMoveWindows() {
    if (!connection()) return false;
    const std::vector<std::uint32_t> check =
        cardinals(root(), atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    // An EWMH window manager names its check window here. Support for _NET_MOVERESIZE_WINDOW is
    // not required, since moveResize() has another way for managers without it.
    return !check.empty() && check.front() != XCB_NONE;
}

bool X11WindowMover::isMovable(std::uint32_t window) {
    if (!connection() || window == XCB_NONE || window == root()) return false;
    auto attributes = xcbOwn(xcb_get_window_attributes_reply(
        connection(), xcb_get_window_attributes(connection(), window), nullptr));
    // Window managers do not manage override-redirect windows, so a request to the manager would
    // not move them. Viewable means that the window and its ancestors are all mapped, which leaves
    // out minimised windows that were unmapped.
    if (!attributes || attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    const std::vector<std::uint32_t> types = cardinals(window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    // Without a type a managed window is a normal one.
    if (types.empty()) return true;
    // One matching type anywhere in the list is enough: tooltip followed by normal is movable
    // here, while X11WindowList::describe lets the first known type decide and calls it a tooltip.
    for (const char* name : {"_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
                             "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_TOOLBAR"})
        if (std::find(types.begin(), types.end(), atom(name)) != types.end()) return true;
    return false;
}

// Climbs parent by parent until the next step would be the root. For a client inside a frame
// inside the root, the first pass moves to the frame and the second finds the root above it and
// measures the frame.
std::optional<QRect> X11WindowMover::frameWindowRect(std::uint32_t window) {
    std::uint32_t current = window;
    // Window managers nest a client a level or two deep; a bound keeps a
    // broken tree from looping.
    for (int depth = 0; depth < 8; ++depth) {
        auto tree = xcbOwn(xcb_query_tree_reply(connection(), xcb_query_tree(connection(), current), nullptr));
        if (!tree) return std::nullopt;
        if (tree->parent == root() || tree->parent == XCB_NONE) {
            if (current == window) return std::nullopt;
            auto g = xcbOwn(xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), current), nullptr));
            if (!g) return std::nullopt;
            // X gives the outer corner of the border but a size without it, so both sides are
            // added: a width of 800 with a border of 2 makes 804.
            return QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
        }
        current = tree->parent;
    }
    return std::nullopt;
}

std::optional<X11WindowMover::Geometry> X11WindowMover::geometry(std::uint32_t window) {
    if (!connection()) return std::nullopt;
    auto g = xcbOwn(xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), window), nullptr));
    // A window that has gone fails here, which is how the public calls learn that there is nothing
    // to report or move.
    if (!g) return std::nullopt;
    // The position in the geometry reply is relative to the parent, which is the frame once a
    // window manager has reparented the client. Translating the client's own (0, 0) gives root
    // coordinates at any depth.
    auto t = xcbOwn(xcb_translate_coordinates_reply(
        connection(), xcb_translate_coordinates(connection(), window, root(), 0, 0), nullptr));
    if (!t) return std::nullopt;
    Geometry out;
    out.clientTopLeft = QPoint(t->dst_x, t->dst_y);
    out.width = g->width;
    out.height = g->height;
    // The four words stay in the order of the property: left, right, top, bottom. A shorter
    // property counts as missing.
    const auto four = [&](const char* name) -> std::optional<std::array<int, 4>> {
        const std::vector<std::uint32_t> v = cardinals(window, atom(name), XCB_ATOM_CARDINAL);
        if (v.size() < 4) return std::nullopt;
        return std::array<int, 4>{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
    };
    const auto published = four("_NET_FRAME_EXTENTS");
    // Without published extents (i3) the decorations are measured on the
    // frame window the manager put the client in.
    const std::optional<QRect> ancestor = published ? std::nullopt : frameWindowRect(window);
    // A window that draws its own decorations includes its shadow in its
    // size; what the user sees as the window lies inside it.
    out.frame = FrameExtents::of(QRect(out.clientTopLeft, QSize(out.width, out.height)), published,
                                 four("_GTK_FRAME_EXTENTS"), ancestor);
    return out;
}

std::optional<QPointF> X11WindowMover::position(std::uint32_t window) {
    const auto g = geometry(window);
    if (!g) return std::nullopt;
    // Watching starts with the first reading, so a caller that remembers a position can wait for
    // the window to leave it.
    watch(window);
    const QPoint origin = primaryOrigin_ ? primaryOrigin_() : QPoint();
    // A client at (2020, 130) with a left border of 5, a title bar of 30 and a primary display at
    // (1920, 0) gives (95, 100). Shadow margins are negative extents, so they move the corner
    // inwards instead.
    return QPointF(g->clientTopLeft.x() - g->frame.left - origin.x(),
                   g->clientTopLeft.y() - g->frame.top - origin.y());
}

std::optional<QSizeF> X11WindowMover::size(std::uint32_t window) {
    const auto g = geometry(window);
    if (!g) return std::nullopt;
    // A client 800 wide with borders of 5 gives 810; with shadow margins of -20 on both sides it
    // gives 760. Unlike position(), this does not start watching the window.
    return QSizeF(g->width + g->frame.left + g->frame.right, g->height + g->frame.top + g->frame.bottom);
}

void X11WindowMover::watch(std::uint32_t window) {
    // One registration per window is enough, as the event mask stays set on the connection.
    if (!watched_.insert(window).second) return;
    // Structure events report moves, resizes, unmapping and destruction; property events report
    // changed states and extents. X keeps a mask for each client, so the selections of the
    // window's program and of the window manager are untouched.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection(), window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection());
}

// Call watch() first: the wait below is woken by the property notice that the state change causes.
void X11WindowMover::restoreIfMaximized(std::uint32_t window) {
    const std::uint32_t vertical = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    const std::uint32_t horizontal = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    auto maximized = [&] {
        const std::vector<std::uint32_t> states = cardinals(window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
        // One direction is enough, so a window maximised only vertically is restored too.
        return std::find(states.begin(), states.end(), vertical) != states.end() ||
               std::find(states.begin(), states.end(), horizontal) != states.end();
    };
    if (!maximized()) return;
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("_NET_WM_STATE");
    message.data.data32[0] = kStateRemove;
    message.data.data32[1] = vertical;
    message.data.data32[2] = horizontal;
    message.data.data32[3] = kSourcePager;
    // EWMH requests go to the root with these two masks, because the window manager is the client
    // that selects for them there.
    xcb_send_event(connection(), 0, root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection());
    // The move that follows must reach a window the manager no longer keeps
    // maximised, so wait for the state to change (bounded).
    QElapsedTimer timer;
    timer.start();
    // The state is read again after each wake, since waitForChange() also returns for a mere move
    // or resize. Each wait gets only what is left: after 100 ms, 150 ms remain. If the manager
    // never answers, the caller's request is sent all the same.
    while (maximized() && timer.elapsed() < kRestoreWaitMs)
        waitForChange(window, int(kRestoreWaitMs - timer.elapsed()));
}

// True means that the X server accepted the request, not that the window has moved: the manager
// may adjust or ignore it, and acts later. Width and height are those of the client, without
// decorations.
bool X11WindowMover::moveResize(std::uint32_t window, std::uint32_t presentFlags, int x, int y, int width,
                                int height) {
    if (!supports("_NET_MOVERESIZE_WINDOW")) {
        // Without the hint the manager still sees an ordinary request of the
        // program itself; positions then name the client's corner.
        const auto g = geometry(window);
        if (!g) return false;
        std::uint16_t mask = 0;
        std::vector<std::uint32_t> values;
        // The server matches values to mask bits from the lowest bit up, so they must be added in
        // the order x, y, width, height, with none for an absent bit.
        if (presentFlags & kPresentX)
            mask |= XCB_CONFIG_WINDOW_X, values.push_back(std::uint32_t(x + g->frame.left));
        if (presentFlags & kPresentY)
            mask |= XCB_CONFIG_WINDOW_Y, values.push_back(std::uint32_t(y + g->frame.top));
        if (presentFlags & kPresentWidth)
            mask |= XCB_CONFIG_WINDOW_WIDTH, values.push_back(std::uint32_t(width));
        if (presentFlags & kPresentHeight)
            mask |= XCB_CONFIG_WINDOW_HEIGHT, values.push_back(std::uint32_t(height));
        // The check waits for the server's verdict, so a window destroyed in the meantime shows up
        // as an error here instead of later in the event queue.
        auto error = xcbOwn(xcb_request_check(
            connection(), xcb_configure_window_checked(connection(), window, mask, values.data())));
        return !error;
    }
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("_NET_MOVERESIZE_WINDOW");
    // A position alone gives 1 | 0x300 | 0x2000 = 0x2301; position and size together give 0x2f01.
    // Words whose bit is not set are ignored, so callers pass 0 for them.
    message.data.data32[0] = kGravityNorthWest | presentFlags | (kSourcePager << 12);
    // Negative coordinates are valid, for a window partly off the left or top edge; the cast keeps
    // their bits, so -5 travels as 0xfffffffb and is read back as signed.
    message.data.data32[1] = std::uint32_t(x);
    message.data.data32[2] = std::uint32_t(y);
    message.data.data32[3] = std::uint32_t(width);
    message.data.data32[4] = std::uint32_t(height);
    auto error = xcbOwn(xcb_request_check(
        connection(),
        xcb_send_event_checked(connection(), 0, root(),
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                               reinterpret_cast<const char*>(&message))));
    return !error;
}

bool X11WindowMover::sendToWindowManager(std::uint32_t window, std::uint32_t type,
                                         const std::array<std::uint32_t, 5>& data) {
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    for (std::size_t i = 0; i < data.size(); ++i) message.data.data32[i] = data[i];
    auto error = xcbOwn(xcb_request_check(
        connection(),
        xcb_send_event_checked(connection(), 0, root(),
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                               reinterpret_cast<const char*>(&message))));
    return !error;
}

bool X11WindowMover::setPosition(std::uint32_t window, QPointF topLeft) {
    const auto g = geometry(window);
    if (!g) return false;
    // Must come before the un-maximising, which waits for events of this window.
    watch(window);
    restoreIfMaximized(window);
    const QPoint origin = primaryOrigin_ ? primaryOrigin_() : QPoint();
    // With north-west gravity the corner is that of the outer frame; a
    // shadow margin lies outside what we call the frame.
    const int shadowLeft = std::min(g->frame.left, 0);
    const int shadowTop = std::min(g->frame.top, 0);
    // The inverse of position(): (95, 100) with a primary display at (1920, 0) asks for x = 2015,
    // or 1995 when a shadow margin of 20 lies to the left.
    return moveResize(window, kPresentX | kPresentY, int(std::lround(topLeft.x())) + origin.x() + shadowLeft,
                      int(std::lround(topLeft.y())) + origin.y() + shadowTop, 0, 0);
}

bool X11WindowMover::setSize(std::uint32_t window, QSizeF size) {
    const auto g = geometry(window);
    if (!g) return false;
    watch(window);
    restoreIfMaximized(window);
    // The request takes the client's size, so the decorations come off: 810 less two borders of 5
    // is 800. Negative shadow margins add to it: 810 with margins of 20 asks for 850.
    const int width = int(std::lround(size.width())) - g->frame.left - g->frame.right;
    const int height = int(std::lround(size.height())) - g->frame.top - g->frame.bottom;
    // X has no windows of zero size, so a frame too small for its own decorations is refused: 8
    // less two borders of 5 would be -2.
    if (width < 1 || height < 1) return false;
    return moveResize(window, kPresentWidth | kPresentHeight, 0, 0, width, height);
}

bool X11WindowMover::setFrame(std::uint32_t window, QRectF frame) {
    // Only tests that the window still exists; the measurements used below are taken later.
    if (!geometry(window)) return false;
    watch(window);
    restoreIfMaximized(window);
    // Read after un-maximising: a window manager draws no borders around a
    // maximised window and gives it back its borders with its normal size.
    const auto g = geometry(window);
    if (!g) return false;
    // Changes reported before this request say nothing about it.
    drainEvents(window);
    // Draining comes first because it moves waiting events into changed_. With the mark erased
    // after it, the next wait ends on a change that arrives from here on.
    changed_.erase(window);
    const QPoint origin = primaryOrigin_ ? primaryOrigin_() : QPoint();
    const int shadowLeft = std::min(g->frame.left, 0);
    const int shadowTop = std::min(g->frame.top, 0);
    const int width = int(std::lround(frame.width())) - g->frame.left - g->frame.right;
    const int height = int(std::lround(frame.height())) - g->frame.top - g->frame.bottom;
    if (width < 1 || height < 1) return false;
    // Position and size go in one request, so the manager never has to place the window with the
    // new corner and the old size.
    return moveResize(window, kPresentX | kPresentY | kPresentWidth | kPresentHeight,
                      int(std::lround(frame.x())) + origin.x() + shadowLeft,
                      int(std::lround(frame.y())) + origin.y() + shadowTop, width, height);
}

QSizeF X11WindowMover::resizeIncrements(std::uint32_t window) {
    // WM_NORMAL_HINTS: flags, four obsolete words, the minimum and maximum
    // sizes, then the increments, present when PResizeInc is set.
    constexpr std::uint32_t kResizeIncrementsFlag = 1u << 6;
    // Word 0 holds the flags, 1 to 4 the obsolete words, 5 to 8 the two sizes, which puts the
    // increments at 9 and 10.
    constexpr std::size_t kWidthIncrement = 9, kHeightIncrement = 10;
    const std::vector<std::uint32_t> hints = cardinals(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
    // Steps of one pixel stand for a window that takes any size, and for hints that are missing or
    // too short to hold both increments.
    if (hints.size() <= kHeightIncrement || !(hints[0] & kResizeIncrementsFlag)) return QSizeF(1, 1);
    // Zero and negative increments become 1, so a caller can divide by the result: hints of 8 and
    // 0 give 8 by 1.
    return QSizeF(std::max<std::int32_t>(1, std::int32_t(hints[kWidthIncrement])),
                  std::max<std::int32_t>(1, std::int32_t(hints[kHeightIncrement])));
}

// With quietMs 50 and limitMs 500, changes at 40, 60 and 75 ms end the wait at about 125 ms. When
// no change comes at all, the first wait uses up the whole limit.
void X11WindowMover::waitUntilSettled(std::uint32_t window, int quietMs, int limitMs) {
    if (!connection()) return;
    QElapsedTimer timer;
    timer.start();
    waitForChange(window, limitMs);
    // Window managers answer one request with a burst of notices (the frame,
    // then the client, then the extents); the burst is over when nothing
    // came for a while.
    while (timer.elapsed() < limitMs) {
        QElapsedTimer quiet;
        quiet.start();
        waitForChange(window, int(std::min<qint64>(quietMs, limitMs - timer.elapsed())));
        // A wait that lasted the full quiet time saw no change. A shorter one was ended by a
        // change, so the quiet time starts anew, or by the limit, which ends the loop.
        if (quiet.elapsed() >= quietMs) return;
    }
}

// Never blocks. Events about other windows are recorded in changed_ too, not dropped, so a later
// wait for one of those windows still finds its change.
bool X11WindowMover::drainEvents(std::uint32_t window) {
    bool concerned = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection())) {
        // Errors of requests about windows that have gone arrive here too;
        // they need no answer.
        const std::uint8_t type = event->response_type & 0x7f;
        // The bit masked off above marks events sent by another client; without the mask, the
        // configure notices that window managers send themselves would not match. Errors have type
        // 0, match nothing below and leave this at none.
        std::uint32_t about = XCB_NONE;
        // Unmap and destroy notices share one cast below because both structures hold the window
        // at the same offset.
        if (type == XCB_CONFIGURE_NOTIFY)
            about = reinterpret_cast<xcb_configure_notify_event_t*>(event)->window;
        else if (type == XCB_PROPERTY_NOTIFY)
            about = reinterpret_cast<xcb_property_notify_event_t*>(event)->window;
        else if (type == XCB_DESTROY_NOTIFY || type == XCB_UNMAP_NOTIFY)
            about = reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window;
        if (about != XCB_NONE) changed_.insert(about);
        if (about == window) concerned = true;
        // xcb hands each event over to the caller, who must release it with free.
        std::free(event);
    }
    return concerned;
}

// Returns nothing, so a caller cannot tell a change from a timeout and must read the window again.
void X11WindowMover::waitForChange(std::uint32_t window, int milliseconds) {
    if (!connection()) return;
    xcb_flush(connection());
    // Reading a reply can already have pulled events from the socket into xcb's queue, where
    // poll() does not see them. Without this step the wait could sleep through a change that has
    // arrived.
    drainEvents(window);
    // Erasing uses the change up, so it ends one wait only; several changes before a wait count as
    // one.
    if (changed_.erase(window) > 0) return;
    QElapsedTimer timer;
    timer.start();
    const int fd = xcb_get_file_descriptor(connection());
    while (true) {
        // Computed anew on each pass, because events about other watched windows also wake poll():
        // one after 100 of 250 ms leaves 150 to wait.
        const int left = milliseconds - int(timer.elapsed());
        if (left <= 0) return;
        pollfd p{fd, POLLIN, 0};
        // Zero is the timeout and a negative result a failure, which includes a signal; either one
        // ends the wait.
        if (::poll(&p, 1, left) <= 0) return;
        drainEvents(window);
        if (changed_.erase(window) > 0) return;
        // The descriptor of a broken connection stays readable, so poll() would return at once and
        // the loop would spin until the time is up.
        if (xcb_connection_has_error(connection())) return;
    }
}

}  // namespace tolva
