/*
 * Takes and releases the pointer grab on the program's own connection, waiting for the server's
 * answer only when taking it.
 */
#include "platform/x11/x11_pointer_grab.h"
#include "platform/x11/x11_connection.h"

#include <cstdlib>

#include <xcb/xcb.h>
#include <QWindow>

namespace tolva {

bool grabPointerForWindow(QWindow* window) {
    xcb_connection_t* c = programX11Connection();
    if (!c || !window) return false;
    const std::uint16_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                               XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                               XCB_EVENT_MASK_LEAVE_WINDOW;
    auto* reply = xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 1 /* owner events */, xcb_window_t(window->winId()), mask, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    // A refused grab, such as one another client already holds, still brings a reply, so the
    // status is checked as well.
    const bool ok = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return ok;
}

void ungrabPointer() {
    if (xcb_connection_t* c = programX11Connection()) {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        // No reply is waited for here, so without the flush the release could stay in the output
        // buffer.
        xcb_flush(c);
    }
}

}  // namespace tolva
