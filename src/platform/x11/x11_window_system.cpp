#include "platform/x11/x11_window_system.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QWindow>

namespace tolva {

namespace {

// EWMH: a request from a pager or similar tool, which window managers honour
// even when they would refuse an application stealing the focus.
constexpr std::uint32_t kSourcePager = 2;

}  // namespace

X11WindowSystem::X11WindowSystem() {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    screenNumber_ = screen;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    root_ = it.data->root;

    timeWindow_ = xcb_generate_id(c);
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, timeWindow_, root_, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_flush(c);

    // The toolkit's connection hands us its events; without one (no
    // application yet) the owner is asked each time.
    if (xcb_connection_t* toolkit = programX11Connection(); toolkit && QCoreApplication::instance()) {
        compositor_.follow(toolkit, root_, screenNumber_);
        if (compositor_.isFollowed()) {
            QCoreApplication::instance()->installNativeEventFilter(this);
            filtering_ = true;
        }
    } else {
        compositor_.follow(c, root_, screenNumber_, false);
    }
}

X11WindowSystem::~X11WindowSystem() {
    if (filtering_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (connection_) xcb_disconnect(connection_);
}

std::uint32_t X11WindowSystem::atom(const char* name) {
    auto reply = xcbOwn(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
}

std::uint32_t X11WindowSystem::serverTime() {
    // The server stamps the notification of a property change with its time;
    // appending nothing changes nothing else.
    const std::uint32_t marker = atom("_TOLVA_TIMESTAMP");
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, timeWindow_, marker, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(connection_);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
        const bool done = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                          reinterpret_cast<xcb_property_notify_event_t*>(event)->window == timeWindow_;
        const std::uint32_t time = done ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
        std::free(event);
        if (done) return time;
    }
    return XCB_CURRENT_TIME;
}

std::optional<RunningApplication> X11WindowSystem::frontmostApplication() {
    if (!connection_) return std::nullopt;
    auto active = xcbOwn(xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!active || xcb_get_property_value_length(active.get()) < 4) return std::nullopt;
    const std::uint32_t window = *static_cast<std::uint32_t*>(xcb_get_property_value(active.get()));
    if (window == XCB_NONE) return std::nullopt;

    RunningApplication app;
    app.window = window;
    auto pid = xcbOwn(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    if (pid && xcb_get_property_value_length(pid.get()) >= 4)
        app.pid = *static_cast<std::uint32_t*>(xcb_get_property_value(pid.get()));
    app.name = applicationName(window, app.pid);
    return app;
}

QString X11WindowSystem::applicationName(std::uint32_t window, std::int64_t pid) {
    // WM_CLASS holds the instance and the class name, each ending in a NUL;
    // the class name is the program's.
    auto wmClass = xcbOwn(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
        nullptr));
    if (wmClass) {
        const QByteArray value(static_cast<const char*>(xcb_get_property_value(wmClass.get())),
                               xcb_get_property_value_length(wmClass.get()));
        const QList<QByteArray> parts = value.split('\0');
        if (parts.size() >= 2 && !parts[1].isEmpty()) return QString::fromLocal8Bit(parts[1]);
        if (!parts.isEmpty() && !parts[0].isEmpty()) return QString::fromLocal8Bit(parts[0]);
    }
    if (pid > 0) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly)) return QString::fromLocal8Bit(comm.readAll().trimmed());
    }
    return {};
}

bool X11WindowSystem::isTerminated(const RunningApplication& app) {
    if (!connection_) return true;
    auto attributes = xcbOwn(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, app.window), nullptr));
    if (!attributes) return true;
    // A window of a process that has ended can outlive it for a moment.
    if (app.pid > 0 && ::kill(pid_t(app.pid), 0) != 0 && errno == ESRCH) return true;
    return false;
}

void X11WindowSystem::sendActivation(std::uint32_t window) {
    // What the toolkit's own connection asked before (a window of ours
    // hidden as the focus leaves it) is done first: the window manager then
    // sees that window go before this request, rather than after it, when
    // it would hand the focus to whatever window comes next in its order.
    if (xcb_connection_t* toolkit = programX11Connection(); toolkit && toolkit != connection_)
        xcbOwn(xcb_get_input_focus_reply(toolkit, xcb_get_input_focus(toolkit), nullptr));
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = kSourcePager;
    message.data.data32[1] = serverTime();
    message.data.data32[2] = XCB_NONE;
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

bool X11WindowSystem::activate(const RunningApplication& app) {
    if (!connection_ || isTerminated(app)) return false;
    sendActivation(app.window);
    return true;
}

void X11WindowSystem::activateOwnWindow(QWindow* window) {
    if (!window) return;
    window->raise();
    window->requestActivate();
    if (connection_) sendActivation(std::uint32_t(window->winId()));
}

void X11WindowSystem::focusOwnOverlay(QWindow* window) {
    if (!window) return;
    if (!connection_) {
        window->requestActivate();
        return;
    }
    // At the current time: a window of ours that just went (an alert) moved
    // the focus later than the last event Qt saw, and a request dated before
    // that change would be ignored.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    // Done before this returns, so before whatever Qt sends next on its own
    // connection (an alert's unmapping, which must find the keyboard gone).
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

bool X11WindowSystem::compositorRunning() { return connection_ && compositor_.running(); }

std::shared_ptr<void> X11WindowSystem::observeCompositor(std::function<void()> changed) {
    if (!compositor_.isFollowed()) return {};
    auto observer = std::make_shared<std::function<void()>>(std::move(changed));
    compositorObservers_.push_back(observer);
    return observer;
}

bool X11WindowSystem::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !compositor_.take(message)) return false;
    // Told after the toolkit has handled the notice (it follows the
    // compositor too), never inside its event handling.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [observers = compositorObservers_] {
            for (const auto& weak : observers)
                if (const auto observer = weak.lock()) (*observer)();
        },
        Qt::QueuedConnection);
    std::erase_if(compositorObservers_, [](const auto& weak) { return weak.expired(); });
    return false;
}

std::int64_t X11WindowSystem::ownProcessId() const { return QCoreApplication::applicationPid(); }

}  // namespace tolva
