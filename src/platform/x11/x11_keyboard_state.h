#pragma once

#include <memory>

#include "platform/keyboard_state.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_keyboard_map.h"

struct xcb_connection_t;
class QTimer;

namespace tolva {

// The server's key map (QueryKeymap) and the pointer's modifier mask, on a
// connection of its own, opened (and the keyboard mapping read) on first
// use. Auto-repeat never shows here: a repeating key stays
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
    // An active keyboard grab on the root window, taken on the program's own
    // display connection (so it follows the release of any grab of our
    // windows in order) and dropped once the key map shows the key up.
    void swallowUntilReleased(std::uint32_t keyCode) override;

private:
    void swallowTick();
    void endSwallow();
    // Opens the connection and reads the mapping the first time.
    xcb_connection_t* connection();

    LazyX11Connection lazy_;
    X11KeyboardMap map_;
    std::unique_ptr<QTimer> swallowTimer_;
    std::uint32_t swallowedKey_ = 0;
    bool swallowGrabbed_ = false;
    int swallowTicks_ = 0;
};

}  // namespace tolva
