#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace tolva::MacKeyTable {

// The physical key behind each Mac virtual key code, as its XKB key name
// ("AC01" is the key of A on a US keyboard, "SPCE" the space bar). Shortcuts
// are stored as Mac key codes, which name positions on the keyboard, so they
// map to positions here too and keep working in any layout. The Fn key (63)
// has no entry: X11 never sees it.
const std::map<std::uint32_t, const char*>& entries();

// The XKB key name of a Mac key code, or null when the code has no key here.
const char* xkbKeyName(std::uint32_t macKeyCode);

// The Mac key code of an XKB key name (the reverse lookup), if any.
std::optional<std::uint32_t> macKeyCode(const char* xkbKeyName);

}  // namespace tolva::MacKeyTable
