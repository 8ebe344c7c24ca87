/*
 * Asks the X server for the pointer's state and tests its button bits, waiting for the reply on
 * the program's connection.
 */
#include "platform/x11/x11_pointer_buttons.h"
#include "platform/x11/x11_connection.h"

#include <cstdlib>

#include <xcb/xcb.h>

namespace tolva {

bool X11PointerButtons::anyPressed() {
    xcb_connection_t* c = programX11Connection();
    if (!c) return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    if (!screen.rem) return false;
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, screen.data->root), nullptr);
    if (!reply) return false;
    // Only buttons 1 to 3 count; 4 and 5, by X convention the wheel, do not.
    constexpr std::uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
    const bool pressed = (reply->mask & buttons) != 0;
    std::free(reply);
    return pressed;
}

}  // namespace tolva
