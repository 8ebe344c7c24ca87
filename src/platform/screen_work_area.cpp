/*
 * Works out the part of a monitor left free by docks and panels, by asking the X server which
 * windows reserve edge space. screenWorkArea gathers the reserved strips and bar rectangles
 * through docksOf, gives them to WorkArea::of with the monitor geometries, and turns the result
 * into desktop units. Up to that conversion everything is in device pixels, so struts, window
 * rectangles and native screen geometries can be compared directly. Tree and property requests go
 * out in batches before their replies are read, which keeps the number of round trips low on a
 * desktop with many windows.
 */
#include "platform/screen_work_area.h"

#include <cstring>

#include <qpa/qplatformscreen.h>
#include <xcb/xcb.h>
#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>

#include "platform/device_pixels.h"
#include "platform/work_area.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

namespace tolva {

namespace {

// The 1 is only-if-exists: a name no client has interned yields XCB_ATOM_NONE instead of creating
// the atom, and a failed request yields the same.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto reply = xcbOwn(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Sends every query before waiting for the first reply, so many parents cost about one round trip.
// A parent destroyed in the meantime gives no reply and is skipped.
std::vector<xcb_window_t> childrenOf(xcb_connection_t* c, const std::vector<xcb_window_t>& parents) {
    std::vector<xcb_query_tree_cookie_t> cookies;
    cookies.reserve(parents.size());
    for (xcb_window_t p : parents) cookies.push_back(xcb_query_tree(c, p));
    std::vector<xcb_window_t> out;
    for (xcb_query_tree_cookie_t cookie : cookies) {
        auto tree = xcbOwn(xcb_query_tree_reply(c, cookie, nullptr));
        if (!tree) continue;
        const xcb_window_t* kids = xcb_query_tree_children(tree.get());
        // `kids` points into the reply, so the ids are copied out while `tree` still holds it.
        out.insert(out.end(), kids, kids + xcb_query_tree_children_length(tree.get()));
    }
    return out;
}

// The two lists do not run in parallel: a strut may have no bar when its geometry request fails,
// and fluxbox bars have no strut.
struct Docks {
    std::vector<Strut> struts;
    std::vector<QRect> bars;
};

// The struts of every mapped window that is a child of the root or of a
// frame window the window manager put a client in (docks are managed
// clients under some window managers and top-level windows under others),
// and the bars a window manager draws itself without a strut (fluxbox's
// tool bar and slit).
Docks docksOf(xcb_connection_t* c, xcb_window_t root, QSize screen) {
    const xcb_atom_t partial = atom(c, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t whole = atom(c, "_NET_WM_STRUT");
    const xcb_atom_t role = atom(c, "WM_WINDOW_ROLE");
    // With none of the atoms known to the server, no window can carry these properties and the
    // tree walk is skipped. If only some are missing, requests for them fail and count as absent
    // properties.
    if (partial == XCB_ATOM_NONE && whole == XCB_ATOM_NONE && role == XCB_ATOM_NONE) return {};
    const std::vector<xcb_window_t> topLevel = childrenOf(c, {root});
    std::vector<xcb_window_t> windows = topLevel;
    const std::vector<xcb_window_t> nested = childrenOf(c, windows);
    windows.insert(windows.end(), nested.begin(), nested.end());

    struct Pending {
        xcb_window_t window;
        xcb_get_property_cookie_t partial, whole;
    };
    std::vector<Pending> pending;
    pending.reserve(windows.size());
    for (xcb_window_t w : windows)
        pending.push_back({w, xcb_get_property(c, 0, w, partial, XCB_ATOM_CARDINAL, 0, 12),
                           xcb_get_property(c, 0, w, whole, XCB_ATOM_CARDINAL, 0, 4)});
    // An absent property has format 0 and ends up as an empty list, like a failed request. The
    // value length is in bytes, so 48 bytes give 12 values.
    const auto values = [c](xcb_get_property_cookie_t cookie) {
        auto reply = xcbOwn(xcb_get_property_reply(c, cookie, nullptr));
        std::vector<int> out;
        if (!reply || reply->format != 32) return out;
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i) out.push_back(int(data[i]));
        return out;
    };
    std::vector<std::pair<xcb_window_t, Strut>> found;
    for (const Pending& p : pending) {
        std::vector<int> v = values(p.partial);
        // Read even when the partial strut suffices, because an uncollected reply would stay
        // queued in the connection.
        const std::vector<int> old = values(p.whole);
        // An incomplete partial strut gives way to the four-value one, which fromProperty
        // stretches over whole edges: on a 1920 pixel wide screen a top strut then covers x 0 to
        // 1919.
        if (v.size() < 12) v = old;
        if (v.size() >= 4) found.emplace_back(p.window, Strut::fromProperty(v, screen));
    }
    // Viewable means the window and all its ancestors are mapped, so a dock inside a hidden frame
    // does not count. Each call is a full round trip, hence it is made only for windows already
    // picked out.
    const auto viewable = [c](xcb_window_t window) {
        auto a = xcbOwn(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    };
    Docks out;
    for (const auto& [window, strut] : found) {
        if (!viewable(window)) continue;
        out.struts.push_back(strut);
        // The dock's own place too: i3bar counts its strut from its own
        // monitor's edge, which on stacked monitors lands on the other one.
        auto g = xcbOwn(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        // A window's geometry is relative to its parent, which may be a frame, so its origin is
        // translated to root coordinates.
        auto t = xcbOwn(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
        if (g && t) out.bars.push_back(QRect(t->dst_x, t->dst_y, g->width, g->height));
    }
    if (role == XCB_ATOM_NONE) return out;
    std::vector<xcb_get_property_cookie_t> roles;
    roles.reserve(topLevel.size());
    // The length counts 32-bit units, so up to 64 bytes are fetched. `roles[i]` belongs to
    // `topLevel[i]`, and the loop below relies on that.
    for (xcb_window_t w : topLevel) roles.push_back(xcb_get_property(c, 0, w, role, XCB_ATOM_STRING, 0, 16));
    for (std::size_t i = 0; i < topLevel.size(); ++i) {
        auto reply = xcbOwn(xcb_get_property_reply(c, roles[i], nullptr));
        if (!reply || reply->format != 8) continue;
        const QByteArray name(static_cast<const char*>(xcb_get_property_value(reply.get())),
                              xcb_get_property_value_length(reply.get()));
        if (name != "fluxbox-toolbar" && name != "fluxbox-slit") continue;
        if (!viewable(topLevel[i])) continue;
        // These are children of the root, so x and y are already root coordinates. They mark the
        // border's outer corner while the width leaves the border out: 1000 wide with a border of
        // 1 takes up 1002.
        auto g = xcbOwn(xcb_get_geometry_reply(c, xcb_get_geometry(c, topLevel[i]), nullptr));
        if (g)
            out.bars.push_back(QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width));
    }
    return out;
}

}  // namespace

// A null screen gives an empty rectangle; without an X connection or a native screen, Qt's
// available geometry is returned unchanged.
QRect screenWorkArea(const QScreen* screen) {
    if (!screen) return {};
    const QRect available = screen->availableGeometry();
    xcb_connection_t* c = programX11Connection();
    const QPlatformScreen* native = screen->handle();
    if (!c || !native) return available;
    const xcb_screen_t* x = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const QSize size(x->width_in_pixels, x->height_in_pixels);
    const Docks docks = docksOf(c, x->root, size);
    std::vector<QRect> monitors;
    for (const QScreen* s : QGuiApplication::screens())
        if (const QPlatformScreen* n = s->handle()) monitors.push_back(n->geometry());
    const QRect area = WorkArea::of(native->geometry(), monitors, size, docks.struts, docks.bars);
    const QRectF desktop = DevicePixels::current().toDesktop(area);
    const QRect rounded(qRound(desktop.x()), qRound(desktop.y()), qRound(desktop.width()), qRound(desktop.height()));
    // With one monitor Qt's answer is the window manager's _NET_WORKAREA,
    // which also counts docks the window manager draws itself.
    const QRect both = rounded.intersected(available);
    // For example, 0,0 1920x1050 and 0,30 1920x1050 leave 0,30 1920x1020. If the two do not
    // overlap, the area computed from the struts wins over an empty result.
    return both.isEmpty() ? rounded : both;
}

}  // namespace tolva
