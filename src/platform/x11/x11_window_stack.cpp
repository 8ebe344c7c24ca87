#include "platform/x11/x11_window_stack.h"

#include <algorithm>

#include <xcb/shape.h>

#include "platform/x11/x11_grab_connection.h"
#include "platform/x11/xcb_reply.h"

namespace tolva {

X11WindowStack::X11WindowStack(X11GrabConnection& connection) : server_(connection), c(connection.c) {}

xcb_window_t X11WindowStack::root() const { return server_.root(); }

std::vector<X11TopLevel> X11WindowStack::topLevels() { return topLevels(xcb_query_tree(c, root())); }

// The stack, from the root's tree asked with `asked`.
std::vector<X11TopLevel> X11WindowStack::topLevels(xcb_query_tree_cookie_t asked) {
    std::vector<X11TopLevel> out;
    auto tree = xcbOwn(xcb_query_tree_reply(c, asked, nullptr));
    if (!tree) return out;
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    const int n = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> attrs(n);
    std::vector<xcb_get_geometry_cookie_t> geoms(n);
    std::vector<xcb_shape_query_extents_cookie_t> shapes(n);
    for (int i = 0; i < n; ++i) {
        attrs[i] = xcb_get_window_attributes(c, kids[i]);
        geoms[i] = xcb_get_geometry(c, kids[i]);
        shapes[i] = xcb_shape_query_extents(c, kids[i]);
    }
    for (int i = 0; i < n; ++i) {
        auto a = xcbOwn(xcb_get_window_attributes_reply(c, attrs[i], nullptr));
        auto g = xcbOwn(xcb_get_geometry_reply(c, geoms[i], nullptr));
        auto s = xcbOwn(xcb_shape_query_extents_reply(c, shapes[i], nullptr));
        if (!a || !g) continue;  // gone since the tree was read
        out.push_back(topLevel(kids[i], *a, *g, s && s->bounding_shaped));
    }
    return out;
}

X11TopLevel X11WindowStack::topLevel(xcb_window_t id, const xcb_get_window_attributes_reply_t& a,
                                     const xcb_get_geometry_reply_t& g, bool shaped) {
    X11TopLevel t;
    t.id = id;
    t.border = g.border_width;
    t.outer = QRect(g.x, g.y, g.width + 2 * g.border_width, g.height + 2 * g.border_width);
    t.visual = a.visual;
    t.viewable = a.map_state == XCB_MAP_STATE_VIEWABLE;
    t.inputOutput = a._class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
    t.shaped = shaped;
    return t;
}

// The top-level (child of the root) that holds `w`: the window itself, or
// the frame a window manager put around it. 0 when it no longer exists.
xcb_window_t X11WindowStack::topLevelOf(xcb_window_t w) {
    for (int depth = 0; depth < 64 && w != 0; ++depth) {
        auto t = xcbOwn(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!t) return 0;
        if (t->parent == root() || t->parent == 0) return w;
        w = t->parent;
    }
    return 0;
}

// The top-level that stands for our window `w` in captures: `w` itself
// when it is a child of the root, the window manager's frame around it
// when it is managed; 0 when it is embedded into another program's window
// (a tray icon inside a tray panel) or gone.
xcb_window_t X11WindowStack::ownTopLevel(xcb_window_t w) {
    auto t = xcbOwn(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!t) return 0;
    if (t->parent == root()) return w;
    if (server_.atoms.wmState == XCB_ATOM_NONE) return topLevelOf(w);
    auto state = xcbOwn(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, server_.atoms.wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    if (!state || state->type == XCB_ATOM_NONE) return 0;
    return topLevelOf(w);
}

// ownTopLevel() of each window, in order: the windows' places are asked
// together, and only those not straight on the root ask further.
std::vector<xcb_window_t> X11WindowStack::ownTopLevels(const std::vector<std::uint32_t>& windows) {
    return takeOwn(windows, askOwn(windows, false)).tops;
}

// `withEntries`: their stack entries too (OwnWindows::entries), else
// only where they are.
X11WindowStack::OwnAsked X11WindowStack::askOwn(const std::vector<std::uint32_t>& windows, bool withEntries) {
    OwnAsked asked;
    for (std::uint32_t w : windows) {
        asked.places.push_back(xcb_query_tree(c, w));
        if (!withEntries) continue;
        asked.attributes.push_back(xcb_get_window_attributes(c, w));
        asked.geometries.push_back(xcb_get_geometry(c, w));
    }
    return asked;
}

X11WindowStack::OwnWindows X11WindowStack::takeOwn(const std::vector<std::uint32_t>& windows,
                                                   const OwnAsked& asked) {
    OwnWindows own;
    own.tops.assign(windows.size(), 0);
    std::vector<std::size_t> further;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const bool withEntries = i < asked.attributes.size();
        auto t = xcbOwn(xcb_query_tree_reply(c, asked.places[i], nullptr));
        auto a = xcbOwn<xcb_get_window_attributes_reply_t>(
            withEntries ? xcb_get_window_attributes_reply(c, asked.attributes[i], nullptr) : nullptr);
        auto g = xcbOwn<xcb_get_geometry_reply_t>(
            withEntries ? xcb_get_geometry_reply(c, asked.geometries[i], nullptr) : nullptr);
        if (!t) continue;  // gone
        if (t->parent != root()) {
            further.push_back(i);
            own.complete = false;
            continue;
        }
        own.tops[i] = windows[i];
        if (a && g)
            own.entries.push_back(topLevel(windows[i], *a, *g, false));
        else
            own.complete = false;
    }
    for (std::size_t i : further) own.tops[i] = ownTopLevel(windows[i]);
    return own;
}

// The client window inside top-level `top`: `top` itself when it carries
// WM_STATE, else the first window with WM_STATE up to two levels down
// (window managers put a frame, sometimes also a wrapper, around it).
xcb_window_t X11WindowStack::clientOf(xcb_window_t top, int depth) {
    if (server_.atoms.wmState == XCB_ATOM_NONE) return 0;
    auto state = xcbOwn(xcb_get_property_reply(
        c, xcb_get_property(c, 0, top, server_.atoms.wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    if (state && state->type != XCB_ATOM_NONE) return top;
    if (depth >= 2) return 0;
    auto t = xcbOwn(xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr));
    if (!t) return 0;
    const xcb_window_t* kids = xcb_query_tree_children(t.get());
    for (int i = 0; i < xcb_query_tree_children_length(t.get()); ++i)
        if (const xcb_window_t client = clientOf(kids[i], depth + 1)) return client;
    return 0;
}

// Whether a mapped top-level is one the user does not see: window
// managers that keep minimised windows and those of other desktops mapped
// (compositing ones, to show their thumbnails) mark them iconic, hidden or
// on another desktop.
bool X11WindowStack::isHiddenByWindowManager(xcb_window_t top, std::optional<std::uint32_t> currentDesktop) {
    const xcb_window_t client = clientOf(top);
    if (!client) return false;
    constexpr std::uint32_t kIconicState = 3;
    const std::vector<std::uint32_t> state =
        server_.cardinals(client, server_.atoms.wmState, server_.atoms.wmState);
    if (!state.empty() && state.front() == kIconicState) return true;
    const std::vector<std::uint32_t> netState =
        server_.cardinals(client, server_.atoms.netWmState, XCB_ATOM_ATOM);
    if (server_.atoms.netWmStateHidden != XCB_ATOM_NONE &&
        std::find(netState.begin(), netState.end(), server_.atoms.netWmStateHidden) != netState.end())
        return true;
    constexpr std::uint32_t kAllDesktops = 0xffffffffu;
    const std::vector<std::uint32_t> desktop =
        server_.cardinals(client, server_.atoms.netWmDesktop, XCB_ATOM_CARDINAL);
    return currentDesktop && !desktop.empty() && desktop.front() != kAllDesktops &&
           desktop.front() != *currentDesktop;
}

std::optional<std::uint32_t> X11WindowStack::currentDesktop() {
    const std::vector<std::uint32_t> v =
        server_.cardinals(root(), server_.atoms.netCurrentDesktop, XCB_ATOM_CARDINAL);
    if (v.empty()) return std::nullopt;
    return v.front();
}

}  // namespace tolva
