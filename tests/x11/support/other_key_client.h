#pragma once

#include <cstdint>

#include <xcb/xcb.h>

#include "platform/x11/x11_keyboard_map.h"

namespace tolva::test {

// A second X client on a connection of its own, as another program holding
// (or trying to hold) shortcuts would be.
class OtherKeyClient {
public:
    OtherKeyClient();
    ~OtherKeyClient();
    OtherKeyClient(const OtherKeyClient&) = delete;
    OtherKeyClient& operator=(const OtherKeyClient&) = delete;

    const X11KeyboardMap& keyboard() const { return keyboard_; }
    void reloadKeyboard();
    xcb_connection_t* connection() const { return c_; }

    // Grabs a key with exactly these X modifiers; answers the X error (0:
    // grabbed; -1: the key is not on the keyboard).
    int grab(std::uint32_t macKey, std::uint16_t xMods);
    void ungrab(std::uint32_t macKey, std::uint16_t xMods);
    void ungrabAll();
    // The modifier and lock state the server reports with the pointer.
    std::uint16_t pointerModifiers();

private:
    xcb_connection_t* c_;
    xcb_window_t root_;
    X11KeyboardMap keyboard_;
};

}  // namespace tolva::test
