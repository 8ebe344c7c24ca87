#include "platform/x11/x11_window_destroy_watch.h"

#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QLoggingCategory>

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

namespace tolva {

namespace {

Q_LOGGING_CATEGORY(lcWindow, "com.brellin.tarnwick.window", QtInfoMsg)

// The sequence number of a request sent now (one that does nothing),
// after every request sent before it.
std::uint16_t nextSequence(xcb_connection_t* c) {
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(c);
    xcbOwn(xcb_get_input_focus_reply(c, cookie, nullptr));
    return std::uint16_t(cookie.sequence);
}

bool within(std::uint16_t sequence, std::uint16_t first, std::uint16_t last) {
    return std::uint16_t(sequence - first) <= std::uint16_t(last - first);
}

}  // namespace

X11WindowDestroyWatch::~X11WindowDestroyWatch() {
    if (installed_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11WindowDestroyWatch::install() {
    if (installed_ || !programX11Connection() || !QCoreApplication::instance()) return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    installed_ = true;
}

void X11WindowDestroyWatch::watch(QWindow* window, std::function<void()> destroyed) {
    window_ = window;
    id_ = nativeWindowOf(window);
    onDestroyed_ = std::move(destroyed);
    destroyed_ = false;
    if (id_ != XCB_NONE) install();
}

void X11WindowDestroyWatch::discard(const std::function<void()>& teardown) {
    xcb_connection_t* c = installed_ ? programX11Connection() : nullptr;
    const std::uint16_t first = c ? nextSequence(c) : 0;
    teardown();
    if (!c) return;
    const std::uint16_t last = nextSequence(c);
    teardowns_.push_back({first, last});
}

bool X11WindowDestroyWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEYMAP_NOTIFY) return false;  // the one without a sequence number
    // The server answers in order: once something comes from after a
    // teardown, that teardown's failures have all been seen.
    std::erase_if(teardowns_, [sequence = event->sequence](const Span& span) {
        const std::uint16_t after = std::uint16_t(sequence - span.last);
        return after > 0 && after < 0x8000;
    });
    if (type == 0) {
        const auto* error = static_cast<const xcb_generic_error_t*>(message);
        if (dead_.count(error->resource_id)) return true;
        for (const Span& span : teardowns_)
            if (within(error->sequence, span.first, span.last)) return true;
        return false;
    }
    if (type != XCB_DESTROY_NOTIFY || id_ == XCB_NONE) return false;
    const auto* notice = static_cast<const xcb_destroy_notify_event_t*>(message);
    if (notice->window != id_) return false;
    // Destroyed by the toolkit itself, the window has let go of its native
    // window first.
    if (!window_ || nativeWindowOf(window_) != id_) {
        id_ = XCB_NONE;
        return false;
    }
    qCInfo(lcWindow, "Another program destroyed the window \"%s\"", qUtf8Printable(window_->title()));
    dead_.insert(id_);
    id_ = XCB_NONE;
    destroyed_ = true;
    if (onDestroyed_) onDestroyed_();
    return false;
}

}  // namespace tolva
