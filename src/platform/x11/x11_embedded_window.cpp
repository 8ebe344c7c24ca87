/*
 * Steers a window of another process inside a host window, with requests on Qt's own connection.
 * place() sends geometry and mapping only where they differ from what it sent last, and the
 * mapped_ it keeps decides whether takeFocus() may act. Focus returns to the host before the
 * window is hidden and when this object goes. Meanwhile the event filter keeps from Qt the
 * focus-out the host gets when focus moves into the embedded window.
 */
#include "platform/x11/x11_embedded_window.h"

#include <xcb/xcb.h>
#include <QCoreApplication>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_window_shape.h"
#include "platform/x11/xcb_reply.h"

namespace tolva {

X11EmbeddedWindow::X11EmbeddedWindow(std::uint32_t window, QWindow* host) : window_(window), host_(host) {
    if (programX11Connection()) QCoreApplication::instance()->installNativeEventFilter(this);
}

X11EmbeddedWindow::~X11EmbeddedWindow() {
    if (programX11Connection()) QCoreApplication::instance()->removeNativeEventFilter(this);
    if (hasFocus()) returnFocus();
}

void X11EmbeddedWindow::place(const QRect& rect, bool visible) {
    xcb_connection_t* c = programX11Connection();
    if (!c) return;
    // X has no windows of zero width or height, so an empty rect, such as 0 by 20, counts as
    // hidden.
    visible = visible && !rect.isEmpty();
    if (visible && (!placedOnce_ || rect != placed_)) {
        // The values must stand in the order of the mask bits: x, y, width, height. A negative
        // position survives the cast: -5 goes out as 0xfffffffb and the server reads it as -5.
        const std::uint32_t values[] = {std::uint32_t(rect.x()), std::uint32_t(rect.y()),
                                        std::uint32_t(std::max(rect.width(), 1)),
                                        std::uint32_t(std::max(rect.height(), 1))};
        dropRequestError(c, xcb_configure_window_checked(c, window_,
                                                XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                                    XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                                values));
        placed_ = rect;
        placedOnce_ = true;
    }
    if (visible != mapped_) {
        // This comes before the unmap because the server takes the focus off a window that stops
        // being viewable, and hasFocus() would then be false.
        if (!visible && hasFocus()) returnFocus();
        dropRequestError(c, visible ? xcb_map_window_checked(c, window_) : xcb_unmap_window_checked(c, window_));
        mapped_ = visible;
    }
}

void X11EmbeddedWindow::setPointerArea(const std::vector<QRect>& rects) {
    X11WindowShape::setPointerArea(window_, rects);
}

void X11EmbeddedWindow::takeFocus() {
    xcb_connection_t* c = programX11Connection();
    // The server refuses focus for a window that is not viewable, hence the tests of both windows.
    // nativeWindowOf() also gives 0 for a destroyed host, so it must stand before host_ is
    // dereferenced.
    if (!c || !mapped_ || nativeWindowOf(host_) == XCB_NONE || !host_->isExposed()) return;
    // Back to our window, not to nothing, should the helper's window go.
    dropRequestError(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME));
}

void X11EmbeddedWindow::returnFocus() {
    xcb_connection_t* c = programX11Connection();
    const xcb_window_t host = nativeWindowOf(host_);
    // Without the focus test this would pull the keyboard away from whatever window the user has
    // turned to since.
    if (!c || host == XCB_NONE || !hasFocus()) return;
    dropRequestError(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, host, XCB_CURRENT_TIME));
}

bool X11EmbeddedWindow::hasFocus() const {
    xcb_connection_t* c = programX11Connection();
    if (!c) return false;
    const auto reply = xcbOwn(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // Only the window itself counts; focus on a child of it gives false.
    return reply && reply->focus == window_;
}

bool X11EmbeddedWindow::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_FOCUS_OUT) return false;
    // Returning true stops the event before Qt. A focus-out caused by a keyboard grab, or one
    // towards a window outside the host, still gets through.
    const auto* focus = static_cast<const xcb_focus_out_event_t*>(message);
    // The focus went from our window into the embedded one: for the
    // toolkit that would be our window losing it.
    return focus->event == nativeWindowOf(host_) && focus->detail == XCB_NOTIFY_DETAIL_INFERIOR &&
           focus->mode == XCB_NOTIFY_MODE_NORMAL;
}

}  // namespace tolva
