#include "platform/x11/x11_stacking_keeper.h"

#include <algorithm>
#include <map>

#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QSocketNotifier>
#include <QWindow>

#include "platform/x11/xcb_reply.h"

namespace tolva {

namespace {

Q_LOGGING_CATEGORY(lcStacking, "com.brellin.tarnwick.window", QtInfoMsg)

// At most this many raises in this many milliseconds.
constexpr int kMaxRaises = 10;
constexpr qint64 kRaiseWindowMs = 2000;

bool staysOnTop(const QWindow* window) {
    return window->flags().testFlag(Qt::WindowStaysOnTopHint) ||
           window->flags().testFlag(Qt::X11BypassWindowManagerHint);
}

// Windows parked off the desktop (the snip overlay keeps some mapped there)
// need no place on top.
bool onTheDesktop(const QWindow* window) {
    return window->screen() && window->geometry().intersects(window->screen()->virtualGeometry());
}

}  // namespace

X11StackingKeeper::X11StackingKeeper() {
    if (!programX11Connection()) return;
    // The connection opens on the first turn of the event loop, after the
    // program's start has shown what it must.
    QMetaObject::invokeMethod(
        this, [this] { start(); }, Qt::QueuedConnection);
}

X11StackingKeeper::~X11StackingKeeper() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void X11StackingKeeper::start() {
    xcb_connection_t* c = connection_.get();
    if (!c) return;
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    updateWatch();
}

bool X11StackingKeeper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move) && watched->isWindowType() &&
        !watchUpdatePending_) {
        // One look after a burst (a drag moves a window many times).
        watchUpdatePending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                watchUpdatePending_ = false;
                updateWatch();
            },
            Qt::QueuedConnection);
    }
    return false;
}

void X11StackingKeeper::updateWatch() {
    xcb_connection_t* c = connection_.get();
    if (!c) return;
    const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    const bool wanted = std::any_of(windows.begin(), windows.end(), [](const QWindow* w) {
        return w->isVisible() && w->handle() && staysOnTop(w) && onTheDesktop(w);
    });
    if (wanted == watching_) return;
    watching_ = wanted;
    // Every restacking, mapping and moving of a top-level window, but only
    // while a window of ours floats on the desktop: otherwise the server
    // would wake us for every window any program maps or moves, for nothing.
    const std::uint32_t mask = wanted ? XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY : XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(c, connection_.root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    // Another program's window may have come above ours before we looked.
    if (wanted) scheduleCheck();
}

void X11StackingKeeper::readEvents() {
    xcb_connection_t* c = connection_.get();
    while (auto event = xcbOwn(xcb_poll_for_event(c))) {
        switch (event->response_type & ~0x80) {
            case XCB_CONFIGURE_NOTIFY:
            case XCB_MAP_NOTIFY:
            case XCB_CIRCULATE_NOTIFY:
            case XCB_REPARENT_NOTIFY:
                scheduleCheck();
                break;
            default:
                break;
        }
    }
    if (xcb_connection_has_error(c)) notifier_->setEnabled(false);
}

void X11StackingKeeper::scheduleCheck() {
    if (checkPending_) return;
    checkPending_ = true;
    // One look after a burst of events (a drag moves a window many times).
    QMetaObject::invokeMethod(
        this,
        [this] {
            checkPending_ = false;
            check();
        },
        Qt::QueuedConnection);
}

std::vector<std::uint32_t> X11StackingKeeper::atoms(std::uint32_t window, const char* property) {
    xcb_connection_t* c = connection_.get();
    auto reply = xcbOwn(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atom(property), XCB_ATOM_ATOM, 0, 32), nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

std::uint32_t X11StackingKeeper::topLevelOf(std::uint32_t window) {
    xcb_connection_t* c = connection_.get();
    std::uint32_t current = window;
    // Window managers nest a client a level or two deep; a bound keeps a
    // broken tree from looping.
    for (int depth = 0; depth < 8; ++depth) {
        auto tree = xcbOwn(xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
        if (!tree) return XCB_NONE;
        if (tree->parent == connection_.root() || tree->parent == XCB_NONE) return current;
        current = tree->parent;
    }
    return XCB_NONE;
}

// The managed client (the window carrying WM_STATE) in a top-level window:
// the window itself, or one the window manager's frame holds.
std::uint32_t X11StackingKeeper::clientIn(std::uint32_t window, int depth) {
    xcb_connection_t* c = connection_.get();
    const xcb_atom_t wmState = atom("WM_STATE");
    auto state =
        xcbOwn(xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState, wmState, 0, 0), nullptr));
    if (state && state->type == wmState) return window;
    if (depth == 0) return XCB_NONE;
    auto tree = xcbOwn(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree) return XCB_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i)
        if (const std::uint32_t client = clientIn(children[i], depth - 1)) return client;
    return XCB_NONE;
}

bool X11StackingKeeper::isPlainWindowOfAnother(std::uint32_t topLevel) {
    xcb_connection_t* c = connection_.get();
    auto attributes =
        xcbOwn(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, topLevel), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return false;
    // Menus, tooltips and other programs' overlays are nobody's to restack.
    const std::uint32_t client = clientIn(topLevel, 2);
    if (client == XCB_NONE) return false;
    const std::vector<std::uint32_t> states = atoms(client, "_NET_WM_STATE");
    for (const char* name : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN"})
        if (std::find(states.begin(), states.end(), atom(name)) != states.end()) return false;
    const std::vector<std::uint32_t> types = atoms(client, "_NET_WM_WINDOW_TYPE");
    for (const char* name :
         {"_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_DESKTOP"})
        if (std::find(types.begin(), types.end(), atom(name)) != types.end()) return false;
    return true;
}

void X11StackingKeeper::raise(std::uint32_t topLevel, std::uint32_t client) {
    xcb_connection_t* c = connection_.get();
    auto attributes =
        xcbOwn(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, topLevel), nullptr));
    if (!attributes) return;
    // A frame the window manager does not redirect (i3's) is restacked
    // directly; otherwise the window manager is asked, through the client.
    const std::uint32_t target = attributes->override_redirect ? topLevel : client;
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, target, XCB_CONFIG_WINDOW_STACK_MODE, &above);
}

void X11StackingKeeper::check() {
    std::map<std::uint32_t, std::uint32_t> ourClientByTopLevel;
    std::vector<std::uint32_t> floatingTopLevels;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || !window->handle() || !onTheDesktop(window)) continue;
        const auto id = std::uint32_t(window->winId());
        const std::uint32_t topLevel = topLevelOf(id);
        if (topLevel == XCB_NONE) continue;
        ourClientByTopLevel[topLevel] = id;
        if (staysOnTop(window)) floatingTopLevels.push_back(topLevel);
    }
    if (floatingTopLevels.empty()) return;

    xcb_connection_t* c = connection_.get();
    auto tree = xcbOwn(xcb_query_tree_reply(c, xcb_query_tree(c, connection_.root()), nullptr));
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int lowest = -1;
    for (int i = 0; i < count && lowest < 0; ++i)
        if (std::find(floatingTopLevels.begin(), floatingTopLevels.end(), children[i]) !=
            floatingTopLevels.end())
            lowest = i;
    if (lowest < 0) return;
    bool covered = false;
    for (int i = count - 1; i > lowest && !covered; --i)
        if (!ourClientByTopLevel.count(children[i])) covered = isPlainWindowOfAnother(children[i]);
    if (!covered) return;

    if (!raiseWindow_.isValid() || raiseWindow_.elapsed() > kRaiseWindowMs) {
        raiseWindow_.start();
        raisesInWindow_ = 0;
    }
    if (++raisesInWindow_ > kMaxRaises) {
        if (!gaveUpLogged_)
            qCInfo(lcStacking,
                   "Something keeps lowering our floating windows; they stay where they are for now");
        gaveUpLogged_ = true;
        return;
    }
    qCDebug(lcStacking, "Another program's window covers ours; raising ours again");
    // Bottom first: each goes to the top, so ours keep their own order
    // (an alert above a pin, the toast above both).
    for (int i = lowest; i < count; ++i) {
        const auto ours = ourClientByTopLevel.find(children[i]);
        if (ours != ourClientByTopLevel.end()) raise(ours->first, ours->second);
    }
    xcb_flush(c);
}

}  // namespace tolva
