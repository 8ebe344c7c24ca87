#include "platform/x11/x11_window_list.h"
#include "platform/device_pixels.h"
#include "platform/frame_extents.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <algorithm>
#include <array>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>
#include <QByteArray>
#include <QList>

namespace tolva {

namespace {

// Long enough for any title or type list a window sets.
constexpr std::uint32_t kMaxPropertyWords = 4096;

}  // namespace

X11WindowList::X11WindowList(const char* display) : lazy_(display) {}

X11WindowList::~X11WindowList() = default;

std::uint32_t X11WindowList::atom(const char* name) { return atoms_.atom(connection(), name); }

namespace {

// The 32-bit items of a property, or nothing when it is missing.
std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
    auto reply = xcbOwn(xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, kMaxPropertyWords),
                                            nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

QByteArray bytes(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
    auto reply = xcbOwn(xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, kMaxPropertyWords),
                                            nullptr));
    if (!reply || reply->format != 8) return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

}  // namespace

std::vector<std::uint32_t> X11WindowList::clients() {
    std::vector<std::uint32_t> list =
        cardinals(connection(), root(), atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (!list.empty()) return list;
    // Without the stacking list the plain list is in mapping order, which is
    // the best order left.
    return cardinals(connection(), root(), atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
}

std::uint32_t X11WindowList::topLevelOf(std::uint32_t window) {
    std::uint32_t current = window;
    for (int depth = 0; depth < 32; ++depth) {
        auto tree = xcbOwn(xcb_query_tree_reply(connection(), xcb_query_tree(connection(), current), nullptr));
        if (!tree) return 0;
        if (tree->parent == root() || tree->parent == XCB_NONE) return current;
        current = tree->parent;
    }
    return 0;
}

ListedWindow X11WindowList::describe(std::uint32_t window) {
    xcb_connection_t* c = connection();
    ListedWindow out;
    out.id = window;

    auto attributes = xcbOwn(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes) {
        out.hidden = true;
        return out;
    }
    out.overrideRedirect = attributes->override_redirect != 0;
    out.hidden = attributes->map_state != XCB_MAP_STATE_VIEWABLE;

    const std::vector<std::uint32_t> states = cardinals(c, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    if (std::find(states.begin(), states.end(), atom("_NET_WM_STATE_HIDDEN")) != states.end()) out.hidden = true;

    if (const auto pid = cardinals(c, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL); !pid.empty())
        out.pid = pid.front();

    // WM_CLASS holds the instance name and the class name, each ending in a
    // NUL; the class name is the program's.
    const QList<QByteArray> wmClass = bytes(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    if (wmClass.size() >= 2 && !wmClass[1].isEmpty())
        out.className = QString::fromLocal8Bit(wmClass[1]);
    else if (!wmClass.isEmpty())
        out.className = QString::fromLocal8Bit(wmClass[0]);

    const QByteArray netName = bytes(c, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    out.name = netName.isEmpty() ? QString::fromLatin1(bytes(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY))
                                 : QString::fromUtf8(netName);

    // The first type the window names that we know decides.
    const std::pair<const char*, ListedWindow::Kind> kinds[] = {
        {"_NET_WM_WINDOW_TYPE_NORMAL", ListedWindow::Kind::normal},
        {"_NET_WM_WINDOW_TYPE_DIALOG", ListedWindow::Kind::normal},
        {"_NET_WM_WINDOW_TYPE_DESKTOP", ListedWindow::Kind::desktop},
        {"_NET_WM_WINDOW_TYPE_DOCK", ListedWindow::Kind::dock},
        {"_NET_WM_WINDOW_TYPE_MENU", ListedWindow::Kind::menu},
        {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", ListedWindow::Kind::menu},
        {"_NET_WM_WINDOW_TYPE_POPUP_MENU", ListedWindow::Kind::menu},
        {"_NET_WM_WINDOW_TYPE_NOTIFICATION", ListedWindow::Kind::notification},
        {"_NET_WM_WINDOW_TYPE_TOOLTIP", ListedWindow::Kind::tooltip},
    };
    const std::vector<std::uint32_t> types = cardinals(c, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    out.kind = types.empty() ? ListedWindow::Kind::normal : ListedWindow::Kind::other;
    bool decided = false;
    for (std::uint32_t type : types) {
        for (const auto& [name, kind] : kinds) {
            if (atom(name) == type) {
                out.kind = kind;
                decided = true;
                break;
            }
        }
        if (decided) break;
    }

    const std::uint32_t top = topLevelOf(window);
    // Window managers copy the opacity to their frame; the client's own
    // value is the one the program set.
    std::vector<std::uint32_t> opacity = cardinals(c, window, atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL);
    if (opacity.empty() && top != 0 && top != window)
        opacity = cardinals(c, top, atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL);
    if (!opacity.empty()) out.opacity = double(opacity.front()) / double(0xffffffffu);

    if (top == 0) {
        out.hidden = true;
        return out;
    }
    auto geometry = xcbOwn(xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr));
    if (!geometry) {
        out.hidden = true;
        return out;
    }
    // A child of the root is placed in root coordinates; its border counts.
    const int border = geometry->border_width;
    const QRect topRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
    out.frame = topRect;
    // The frame window may reach past what the user sees as the window:
    // mutter's holds invisible resize borders around its decorations, and a
    // window that draws its own keeps a shadow inside itself. The published
    // extents say where the window ends, as the window mover reads them, so
    // that a picked window and a placed one agree.
    const auto four = [&](const char* name) -> std::optional<std::array<int, 4>> {
        const std::vector<std::uint32_t> v = cardinals(c, window, atom(name), XCB_ATOM_CARDINAL);
        if (v.size() < 4) return std::nullopt;
        return std::array<int, 4>{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
    };
    const auto published = four("_NET_FRAME_EXTENTS");
    const auto shadow = four("_GTK_FRAME_EXTENTS");
    if (top != window || shadow) {
        auto client = xcbOwn(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        auto origin = xcbOwn(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root(), 0, 0), nullptr));
        if (client && origin) {
            const QRect clientRect(origin->dst_x, origin->dst_y, client->width, client->height);
            const FrameExtents e = FrameExtents::of(clientRect, top != window ? published : std::nullopt, shadow,
                                                    top != window ? std::optional<QRect>(topRect) : std::nullopt);
            out.frame = clientRect.adjusted(-e.left, -e.top, e.right, e.bottom);
        }
    }
    if (top != window) {
        auto frameAttributes = xcbOwn(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, top), nullptr));
        if (!frameAttributes || frameAttributes->map_state != XCB_MAP_STATE_VIEWABLE) out.hidden = true;
    }
    return out;
}

std::vector<ListedWindow> X11WindowList::frontToBack() {
    if (!connection() || xcb_connection_has_error(connection())) return {};
    std::vector<std::uint32_t> stacking = clients();
    std::vector<ListedWindow> out;
    out.reserve(stacking.size());
    // The server's pixels become Qt's desktop units here, once, so that the
    // frames meet the screens and the pointer in one space at any scale.
    const DevicePixels pixels = DevicePixels::current();
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        ListedWindow w = describe(*it);
        w.frame = pixels.toDesktop(w.frame.toRect());
        out.push_back(std::move(w));
    }
    return out;
}

}  // namespace tolva
