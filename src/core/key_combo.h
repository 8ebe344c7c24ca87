#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include "core/modifier_set.h"

namespace tolva {

// A key combination: a virtual key code of the Mac keyboard (the stored and
// displayed model; 0 is A, 49 Space, 53 Escape, 63 Fn) plus modifiers. Two
// combinations are equal when the key code and the whole modifier raw value
// are equal.
struct KeyCombo {
    static constexpr std::uint32_t functionKeyCode = 63;
    // Keyboards send key codes of seven bits: a larger code names no key
    // that any keyboard has.
    static constexpr std::uint32_t highestKeyCode = 127;

    std::uint32_t keyCode = 0;
    ModifierSet modifiers;

    constexpr KeyCombo() = default;
    constexpr KeyCombo(std::uint32_t code, ModifierSet mods) : keyCode(code), modifiers(mods) {}

    // The Fn key pressed by itself: key code 63 with exactly the function modifier.
    constexpr bool isFunctionKeyAlone() const {
        return keyCode == functionKeyCode && modifiers.rawValue() == ModifierSet::function.rawValue();
    }

    // "fn" for the Fn key alone, otherwise the modifier symbols followed by the
    // key name ("⌃⌥S", "⌘Space", "⇧F5").
    QString displayString() const;

    // How a Linux desktop writes the combination for the user to read, in
    // Qt's native order and words: "Ctrl+Alt+S", "Ctrl+Alt+Shift+G",
    // "Super+Space", "Esc", "Fn" for the Fn key alone. Every surface that
    // shows a shortcut uses this; displayString() stays the stored model's form.
    QString nativeText() const;

    // True when the modifiers hold at least one of control, option, command or
    // function; the key code is not examined.
    constexpr bool isValidGlobalShortcut() const { return (modifiers.rawValue() & 27u) != 0; }

    // Whether some keyboard can press it: its key code is one a keyboard
    // sends. A code that has no key on this computer's layout still counts.
    constexpr bool isPressable() const { return keyCode <= highestKeyCode; }

    friend constexpr bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

// JSON form: {"keyCode": n, "modifiers": n}. Both keys are required and must
// be unsigned 32-bit numbers; other keys are ignored.
nlohmann::ordered_json keyComboToJson(const KeyCombo& combo);
std::optional<KeyCombo> keyComboFromJson(const nlohmann::ordered_json& j);
std::optional<KeyCombo> keyComboFromJson(const nlohmann::json& j);

}  // namespace tolva

template <>
struct std::hash<tolva::KeyCombo> {
    std::size_t operator()(const tolva::KeyCombo& c) const noexcept {
        std::size_t h = std::hash<std::uint32_t>{}(c.keyCode);
        h ^= std::hash<std::uint32_t>{}(c.modifiers.rawValue()) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h;
    }
};
