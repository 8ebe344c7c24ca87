#pragma once

namespace tolva {

// Whether any mouse button is held now, anywhere on the desktop (Qt knows
// only about presses in our own windows). False without an X11 display.
class X11PointerButtons {
public:
    X11PointerButtons() = delete;
    static bool anyPressed();
};

}  // namespace tolva
