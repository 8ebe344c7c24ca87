/*
 * Translates between Mac virtual key codes and XKB key names through one constant table. Both
 * lookups read the table from entries(), so a new key needs adding in one place only. Code to name
 * is a map search, while name to code scans the entries.
 */
#include "platform/x11/mac_key_table.h"

#include <cstring>

namespace tolva::MacKeyTable {

// The table is built on the first call and lives until the program ends, so the reference and the
// names in it may be kept.
const std::map<std::uint32_t, const char*>& entries() {
    // Neighbouring codes do not always follow neighbouring keys: 4 is AC06 and 5 is AC05, likewise
    // 22 and 23. Keep both codes and names unique, since a repeated code is silently dropped and a
    // repeated name is found only under its lowest code.
    static const std::map<std::uint32_t, const char*> table = {
        // Letters, digits and punctuation of the main block.
        {0, "AC01"},
        {1, "AC02"},
        {2, "AC03"},
        {3, "AC04"},
        {4, "AC06"},
        {5, "AC05"},
        {6, "AB01"},
        {7, "AB02"},
        {8, "AB03"},
        {9, "AB04"},
        {10, "LSGT"},
        {11, "AB05"},
        {12, "AD01"},
        {13, "AD02"},
        {14, "AD03"},
        {15, "AD04"},
        {16, "AD06"},
        {17, "AD05"},
        {18, "AE01"},
        {19, "AE02"},
        {20, "AE03"},
        {21, "AE04"},
        {22, "AE06"},
        {23, "AE05"},
        {24, "AE12"},
        {25, "AE09"},
        {26, "AE07"},
        {27, "AE11"},
        {28, "AE08"},
        {29, "AE10"},
        {30, "AD12"},
        {31, "AD09"},
        {32, "AD07"},
        {33, "AD11"},
        {34, "AD08"},
        {35, "AD10"},
        {36, "RTRN"},
        {37, "AC09"},
        {38, "AC07"},
        {39, "AC11"},
        {40, "AC08"},
        {41, "AC10"},
        {42, "BKSL"},
        {43, "AB08"},
        {44, "AB10"},
        {45, "AB06"},
        {46, "AB07"},
        {47, "AB09"},
        {48, "TAB"},
        {49, "SPCE"},
        {50, "TLDE"},
        {51, "BKSP"},
        {53, "ESC"},
        // Modifier keys and Caps Lock.
        {54, "RWIN"},
        {55, "LWIN"},
        {56, "LFSH"},
        {57, "CAPS"},
        {58, "LALT"},
        {59, "LCTL"},
        {60, "RTSH"},
        {61, "RALT"},
        {62, "RCTL"},
        // Keypad, volume keys and the function keys.
        {64, "FK17"},
        {65, "KPDL"},
        {67, "KPMU"},
        {69, "KPAD"},
        {71, "NMLK"},
        {72, "VOL+"},
        {73, "VOL-"},
        {74, "MUTE"},
        {75, "KPDV"},
        {76, "KPEN"},
        {78, "KPSU"},
        {79, "FK18"},
        {80, "FK19"},
        {81, "KPEQ"},
        {82, "KP0"},
        {83, "KP1"},
        {84, "KP2"},
        {85, "KP3"},
        {86, "KP4"},
        {87, "KP5"},
        {88, "KP6"},
        {89, "KP7"},
        {90, "FK20"},
        {91, "KP8"},
        {92, "KP9"},
        {96, "FK05"},
        {97, "FK06"},
        {98, "FK07"},
        {99, "FK03"},
        {100, "FK08"},
        {101, "FK09"},
        {103, "FK11"},
        {105, "FK13"},
        {106, "FK16"},
        {107, "FK14"},
        {109, "FK10"},
        {111, "FK12"},
        {113, "FK15"},
        // Help sits where PC keyboards have Insert.
        {114, "INS"},
        {115, "HOME"},
        {116, "PGUP"},
        {117, "DELE"},
        {118, "FK04"},
        {119, "END"},
        {120, "FK02"},
        {121, "PGDN"},
        {122, "FK01"},
        {123, "LEFT"},
        {124, "RGHT"},
        {125, "DOWN"},
        {126, "UP"},
    };
    return table;
}

// For example, 36 gives "RTRN" and 63, which has no entry, gives null, so callers must check
// before using the result as a string.
const char* xkbKeyName(std::uint32_t macKeyCode) {
    const auto& table = entries();
    const auto it = table.find(macKeyCode);
    return it == table.end() ? nullptr : it->second;
}

// Compares text, not pointers, and is case-sensitive: "AC05" gives 5, "ac05" nothing. `name` must
// end in a zero byte; XKB's own four-byte name fields have none when all four are used, so such a
// name has to be copied and terminated first.
std::optional<std::uint32_t> macKeyCode(const char* name) {
    if (!name) return std::nullopt;
    // The map is ordered by code, so the scan runs from the lowest code up.
    for (const auto& [code, xkb] : entries()) {
        if (std::strcmp(xkb, name) == 0) return code;
    }
    return std::nullopt;
}

}  // namespace tolva::MacKeyTable
