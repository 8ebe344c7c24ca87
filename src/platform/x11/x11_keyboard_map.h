#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include <xcb/xcb.h>

#include "core/modifier_set.h"

namespace tolva {

// The keyboard of an X display as global shortcuts see it: the X keycode of
// each Mac key code (through its physical XKB key name) and the modifier
// masks of Alt, Super and NumLock, read from the modifier map (they differ
// between setups, so they are never assumed).
class X11KeyboardMap {
public:
    // Reads the current keyboard; an invalid map when XKB is missing.
    static X11KeyboardMap load(xcb_connection_t* connection);

    bool isValid() const { return valid_; }

    std::optional<xcb_keycode_t> keycode(std::uint32_t macKeyCode) const;
    std::optional<std::uint32_t> macKeyCode(xcb_keycode_t keycode) const;

    enum class MaskError { none, function, unmapped };
    // The X modifier mask of a modifier set: control → Control, option → Alt,
    // shift → Shift, command → Super. Fails for the function modifier and for
    // a modifier whose key is not mapped. Bits without a member are ignored.
    std::optional<std::uint16_t> modifierMask(ModifierSet modifiers, MaskError* error = nullptr) const;

    // The modifiers that take part in matching a shortcut (Control, Shift,
    // Alt, Super); lock keys and the rest are ignored.
    std::uint16_t shortcutModifiers() const;

    // The modifier bits a key sets while it is held (Control for Control_L);
    // 0 for a key that is no modifier.
    std::uint16_t modifiersOf(xcb_keycode_t keycode) const {
        const auto it = keyModifiers_.find(keycode);
        return it == keyModifiers_.end() ? 0 : it->second;
    }

    std::uint16_t altMask() const { return altMask_; }
    std::uint16_t superMask() const { return superMask_; }
    std::uint16_t numLockMask() const { return numLockMask_; }

private:
    bool valid_ = false;
    std::map<std::uint32_t, xcb_keycode_t> keycodes_;
    std::map<xcb_keycode_t, std::uint32_t> macCodes_;
    std::map<xcb_keycode_t, std::uint16_t> keyModifiers_;
    std::uint16_t altMask_ = 0;
    std::uint16_t superMask_ = 0;
    std::uint16_t numLockMask_ = 0;
};

}  // namespace tolva
