#pragma once

#include "platform/keyboard_state.h"
#include "platform/x11/x11_keyboard_map.h"

struct xcb_connection_t;

namespace tolva {

// The server's key map (QueryKeymap) and the pointer's modifier mask, on a
// connection of its own. Auto-repeat never shows here: a repeating key stays
// down in the key map.
class X11KeyboardState final : public IKeyboardState {
public:
    explicit X11KeyboardState(const char* display = nullptr);
    ~X11KeyboardState() override;
    X11KeyboardState(const X11KeyboardState&) = delete;
    X11KeyboardState& operator=(const X11KeyboardState&) = delete;

    std::optional<bool> isKeyDown(std::uint32_t keyCode) override;
    ModifierSet heldModifiers() override;
    std::optional<std::uint32_t> keyCodeOfScanCode(std::uint32_t scanCode) override;

private:
    // Filled in while the connection opens, so declared before it.
    std::uint32_t root_ = 0;
    xcb_connection_t* connection_ = nullptr;
    X11KeyboardMap map_;
};

}  // namespace tolva
