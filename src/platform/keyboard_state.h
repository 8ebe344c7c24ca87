#pragma once

#include <cstdint>
#include <optional>

#include "core/modifier_set.h"

namespace tolva {

// The keyboard as the display server holds it right now, whatever window has
// the focus. Key codes are the stored (Mac) key codes of shortcuts.
class IKeyboardState {
public:
    virtual ~IKeyboardState() = default;

    // Whether the key is down; none when this keyboard has no such key.
    virtual std::optional<bool> isKeyDown(std::uint32_t keyCode) = 0;
    // The shortcut modifiers held now (control, option = Alt, shift,
    // command = Super).
    virtual ModifierSet heldModifiers() = 0;
    // The stored key code of a key event's native scan code, if any.
    virtual std::optional<std::uint32_t> keyCodeOfScanCode(std::uint32_t scanCode) = 0;

    // Keeps the presses of a key still held (its auto-repeat) from reaching
    // any window until the key is released: a shortcut whose modifiers went
    // up first would otherwise type its letter into the focused window.
    // Does nothing when the key is not down.
    virtual void swallowUntilReleased(std::uint32_t keyCode) = 0;
};

}  // namespace tolva
