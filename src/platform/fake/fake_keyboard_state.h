#pragma once

#include <map>
#include <set>
#include <vector>

#include "platform/keyboard_state.h"

namespace tolva {

// A keyboard the test presses and releases by hand. Scan codes are the key
// codes plus 8, as on an X server.
class FakeKeyboardState final : public IKeyboardState {
public:
    std::set<std::uint32_t> down;
    ModifierSet modifiers;
    int keyReads = 0;
    std::vector<std::uint32_t> swallowed;

    std::optional<bool> isKeyDown(std::uint32_t keyCode) override {
        ++keyReads;
        return down.count(keyCode) > 0;
    }
    ModifierSet heldModifiers() override { return modifiers; }
    std::optional<std::uint32_t> keyCodeOfScanCode(std::uint32_t scanCode) override {
        if (scanCode < 8) return std::nullopt;
        return scanCode - 8;
    }
    void swallowUntilReleased(std::uint32_t keyCode) override {
        if (down.count(keyCode)) swallowed.push_back(keyCode);
    }
    static std::uint32_t scanCode(std::uint32_t keyCode) { return keyCode + 8; }
};

}  // namespace tolva
