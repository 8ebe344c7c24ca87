/*
 * Measures a window by asking the X server for its present geometry, and moves it by a request to
 * the window manager. The queries gather the client rectangle and decoration widths in native
 * pixels through one helper, then convert the resulting rectangles to desktop coordinates; the
 * move converts the other way. Nothing is cached between calls, so each query waits on several
 * server round trips.
 */
#include "platform/x11/x11_window_frame.h"

#include <array>
#include <cstring>
#include <vector>

#include <QtGui/private/qhighdpiscaling_p.h>
#include <xcb/xcb.h>
#include <QWindow>

#include "platform/device_pixels.h"
#include "platform/frame_extents.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

namespace tolva {

namespace {

// Creates the atom if the server has none by that name, so XCB_ATOM_NONE comes back only when the
// request itself fails.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    auto reply =
        xcbOwn(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

std::optional<std::array<int, 4>> fourCardinals(xcb_connection_t* c, xcb_window_t window, const char* name) {
    auto reply = xcbOwn(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, internAtom(c, name), XCB_ATOM_CARDINAL, 0, 4), nullptr));
    // Four 32-bit values make 16 bytes. A property of another type comes back without its value,
    // so the length check turns that away too.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16) return std::nullopt;
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::array<int, 4>{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
}

// The window the manager put the client in (its ancestor just below the
// root), in root coordinates; none for a client that is a top-level itself.
std::optional<QRect> ancestorFrame(xcb_connection_t* c, xcb_window_t window) {
    const xcb_window_t root = rootOf(c);
    xcb_window_t current = window;
    // A bound keeps a broken tree from looping.
    for (int depth = 0; depth < 8; ++depth) {
        auto tree = xcbOwn(xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
        if (!tree) return std::nullopt;
        // With client, A and root nested in that order, the first pass climbs to A and the second
        // finds the root above it, so A is measured.
        if (tree->parent == root || tree->parent == XCB_NONE) {
            if (current == window) return std::nullopt;
            auto g = xcbOwn(xcb_get_geometry_reply(c, xcb_get_geometry(c, current), nullptr));
            if (!g) return std::nullopt;
            // X reports the size without the border, which lies on both sides: a width of 800 with
            // a border of 2 gives 804.
            return QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
        }
        current = tree->parent;
    }
    return std::nullopt;
}

struct NativeGeometry {
    QRect client;
    FrameExtents extents;
};

std::optional<NativeGeometry> nativeGeometry(QWindow* window) {
    xcb_connection_t* c = programX11Connection();
    const xcb_window_t id = nativeWindowOf(window);
    if (!c || id == XCB_NONE || !window->isVisible()) return std::nullopt;
    auto g = xcbOwn(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    // The geometry reply's position is relative to the parent, which may be the manager's frame,
    // so the origin is translated to the root instead.
    auto t = xcbOwn(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, rootOf(c), 0, 0), nullptr));
    if (!g || !t) return std::nullopt;
    NativeGeometry out;
    out.client = QRect(t->dst_x, t->dst_y, g->width, g->height);
    const auto published = fourCardinals(c, id, "_NET_FRAME_EXTENTS");
    // Published extents count even when all are zero; the tree is walked only when there are none
    // to read.
    out.extents = FrameExtents::of(out.client, published, std::nullopt,
                                   published ? std::nullopt : ancestorFrame(c, id));
    return out;
}

// Rounds outward, so a fractional edge never cuts off part of the area.
QRect toDesktop(const QRect& native) { return DevicePixels::current().toDesktop(native).toAlignedRect(); }

}  // namespace

std::optional<QRect> X11WindowFrame::client(QWindow* window) {
    const auto g = nativeGeometry(window);
    if (!g) return std::nullopt;
    return toDesktop(g->client);
}

std::optional<QMargins> X11WindowFrame::extents(QWindow* window) {
    const auto g = nativeGeometry(window);
    if (!g) return std::nullopt;
    const QRect client = toDesktop(g->client);
    // Both rectangles are rounded before subtracting, so client() grown by these margins matches
    // frame() for the same geometry.
    const QRect frame =
        toDesktop(g->client.adjusted(-g->extents.left, -g->extents.top, g->extents.right, g->extents.bottom));
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

std::optional<QRect> X11WindowFrame::frame(QWindow* window) {
    const auto g = nativeGeometry(window);
    if (!g) return std::nullopt;
    return toDesktop(
        g->client.adjusted(-g->extents.left, -g->extents.top, g->extents.right, g->extents.bottom));
}

// Returns without waiting for the move; the window manager decides whether and when it happens.
void X11WindowFrame::moveClient(QWindow* window, const QRect& client) {
    xcb_connection_t* c = programX11Connection();
    const xcb_window_t id = nativeWindowOf(window);
    if (!c || id == XCB_NONE) return;
    // The inverse of Qt's own scaling of the desktop, for the window's screen.
    const QRect native = QHighDpi::toNativePixels(client, window);
    // Static gravity: the position is the client's own, with or without
    // decorations. x, y, width and height given, from the application.
    constexpr std::uint32_t kStaticGravity = 10;
    constexpr std::uint32_t kSourceApplication = 1;
    // Gravity sits in the low byte, the four presence bits from bit 8 and the source from bit 12:
    // 0x1F0A in all.
    constexpr std::uint32_t kFlags = kStaticGravity | (0xFu << 8) | (kSourceApplication << 12);
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = id;
    ev.type = internAtom(c, "_NET_MOVERESIZE_WINDOW");
    ev.data.data32[0] = kFlags;
    // A negative coordinate, as on a monitor left of the origin, keeps its bit pattern through the
    // cast.
    ev.data.data32[1] = std::uint32_t(native.x());
    ev.data.data32[2] = std::uint32_t(native.y());
    ev.data.data32[3] = std::uint32_t(native.width());
    ev.data.data32[4] = std::uint32_t(native.height());
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
}

}  // namespace tolva
