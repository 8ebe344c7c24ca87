#include "platform/x11/x11_keyboard_state.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <xcb/xcb.h>

namespace tolva {

X11KeyboardState::X11KeyboardState(const char* display) : connection_(openX11Connection(display, &root_)) {
    if (connection_) map_ = X11KeyboardMap::load(connection_);
}

X11KeyboardState::~X11KeyboardState() {
    if (connection_) xcb_disconnect(connection_);
}

std::optional<bool> X11KeyboardState::isKeyDown(std::uint32_t keyCode) {
    if (!connection_) return std::nullopt;
    const std::optional<xcb_keycode_t> code = map_.keycode(keyCode);
    if (!code) return std::nullopt;
    auto keys = xcbOwn(xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr));
    if (!keys) return std::nullopt;
    return (keys->keys[*code / 8] & (1u << (*code % 8))) != 0;
}

ModifierSet X11KeyboardState::heldModifiers() {
    if (!connection_) return {};
    auto pointer =
        xcbOwn(xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr));
    if (!pointer) return {};
    const std::uint16_t mask = pointer->mask;
    ModifierSet held;
    if (mask & XCB_MOD_MASK_CONTROL) held = held | ModifierSet::control;
    if (mask & XCB_MOD_MASK_SHIFT) held = held | ModifierSet::shift;
    if (map_.altMask() && (mask & map_.altMask())) held = held | ModifierSet::option;
    if (map_.superMask() && (mask & map_.superMask())) held = held | ModifierSet::command;
    return held;
}

std::optional<std::uint32_t> X11KeyboardState::keyCodeOfScanCode(std::uint32_t scanCode) {
    if (scanCode > 255) return std::nullopt;
    return map_.macKeyCode(xcb_keycode_t(scanCode));
}

}  // namespace tolva
