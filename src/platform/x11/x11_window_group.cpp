#include "platform/x11/x11_window_group.h"

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include "platform/x11/x11_connection.h"

namespace tolva {

void X11WindowGroup::standAlone(QWindow* window) {
    xcb_connection_t* c = programX11Connection();
    const std::uint32_t id = nativeWindowOf(window);
    if (!c || id == XCB_NONE) return;
    xcb_icccm_wm_hints_t hints{};
    // The other hints (input, urgency) stay as the toolkit set them.
    if (!xcb_icccm_get_wm_hints_reply(c, xcb_icccm_get_wm_hints(c, id), &hints, nullptr)) hints = {};
    xcb_icccm_wm_hints_set_window_group(&hints, id);
    xcb_icccm_set_wm_hints(c, id, &hints);
    xcb_flush(c);
}

}  // namespace tolva
