#pragma once

#include <cstdint>
#include <optional>

#include <QKeyEvent>

#include "core/modifier_set.h"
#include "platform/x11/x11_keyboard_map.h"

namespace tolva {

// Turns a key press the recorder receives into the stored model: the Mac key
// code of the physical key (through the X keyboard's map, so the layout does
// not matter) and the modifiers as global shortcuts use them (Ctrl → control,
// Alt → option, Shift → shift, Super → command).
class RecorderKeyReader {
public:
    // The keyboard as it is now; without an X display, a small table of
    // Qt keys (letters, digits, Space, Escape and the two delete keys).
    static RecorderKeyReader forCurrentKeyboard();

    std::optional<std::uint32_t> macKeyCode(const QKeyEvent& event) const;
    static ModifierSet modifiers(Qt::KeyboardModifiers modifiers);
    // Keys that only change the modifiers (Shift, Ctrl, Alt, Super, Caps Lock).
    static bool isModifierKey(std::uint32_t macKeyCode);
    static std::optional<std::uint32_t> macKeyCodeOfQtKey(int key);

private:
    std::optional<X11KeyboardMap> map_;
};

}  // namespace tolva
