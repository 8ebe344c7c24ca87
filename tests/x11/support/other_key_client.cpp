/*
 * Grabs keys on the root window from a separate X connection, so that they collide with grabs of
 * the program under test. Keys are turned into keycodes through a keyboard map loaded at
 * construction, so call reloadKeyboard() after the layout changes.
 */
#include "x11/support/other_key_client.h"

#include <cstdlib>

namespace tolva::test {

OtherKeyClient::OtherKeyClient() : c_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    keyboard_ = X11KeyboardMap::load(c_);
}

OtherKeyClient::~OtherKeyClient() { xcb_disconnect(c_); }

void OtherKeyClient::reloadKeyboard() { keyboard_ = X11KeyboardMap::load(c_); }

int OtherKeyClient::grab(std::uint32_t macKey, std::uint16_t xMods) {
    const auto kc = keyboard_.keycode(macKey);
    if (!kc) return -1;
    // The checked request waits for the server's verdict; a combination held by another client
    // gives error 10 (BadAccess).
    xcb_generic_error_t* e = xcb_request_check(
        c_, xcb_grab_key_checked(c_, 0, root_, xMods, *kc, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const int code = e ? e->error_code : 0;
    std::free(e);
    return code;
}

void OtherKeyClient::ungrab(std::uint32_t macKey, std::uint16_t xMods) {
    if (const auto kc = keyboard_.keycode(macKey)) xcb_ungrab_key(c_, *kc, root_, xMods);
    // Sent but not waited for, unlike in ungrabAll(), whose round trip ensures the keys are free
    // on return.
    xcb_flush(c_);
}

void OtherKeyClient::ungrabAll() {
    xcb_ungrab_key(c_, XCB_GRAB_ANY, root_, XCB_MOD_MASK_ANY);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

std::uint16_t OtherKeyClient::pointerModifiers() {
    auto* r = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr);
    const std::uint16_t mask = r ? r->mask : 0;
    std::free(r);
    return mask;
}

}  // namespace tolva::test
