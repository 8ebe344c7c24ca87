/*
 * Checks the lookups between Mac key codes and XKB key names in both directions. One test compares
 * them with a hand-written table whose coverage is tied to KeyCodeNames; the other tries inputs
 * without a match, then walks the lookup's own entries, so codes without a display name are
 * covered too.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/key_code_names.h"
#include "platform/x11/mac_key_table.h"

namespace tolva {
namespace {

// Every Mac key code that has a display name, with the physical key it is.
TEST(MacKeyTableTest, EveryNamedCodeIsItsPhysicalKey) {
    // Codes do not follow the key order within a row: 4 is AC06 but 5 is AC05, and 22 is AE06 but
    // 23 is AE05.
    const struct {
        std::uint32_t code;
        const char* xkb;
    } cases[] = {
        {0, "AC01"},   {1, "AC02"},   {2, "AC03"},   {3, "AC04"},   {4, "AC06"},   {5, "AC05"},
        {6, "AB01"},   {7, "AB02"},   {8, "AB03"},   {9, "AB04"},   {11, "AB05"},  {12, "AD01"},
        {13, "AD02"},  {14, "AD03"},  {15, "AD04"},  {16, "AD06"},  {17, "AD05"},  {18, "AE01"},
        {19, "AE02"},  {20, "AE03"},  {21, "AE04"},  {22, "AE06"},  {23, "AE05"},  {24, "AE12"},
        {25, "AE09"},  {26, "AE07"},  {27, "AE11"},  {28, "AE08"},  {29, "AE10"},  {30, "AD12"},
        {31, "AD09"},  {32, "AD07"},  {33, "AD11"},  {34, "AD08"},  {35, "AD10"},  {36, "RTRN"},
        {37, "AC09"},  {38, "AC07"},  {39, "AC11"},  {40, "AC08"},  {41, "AC10"},  {42, "BKSL"},
        {43, "AB08"},  {44, "AB10"},  {45, "AB06"},  {46, "AB07"},  {47, "AB09"},  {48, "TAB"},
        {49, "SPCE"},  {50, "TLDE"},  {51, "BKSP"},  {53, "ESC"},   {96, "FK05"},  {97, "FK06"},
        {98, "FK07"},  {99, "FK03"},  {100, "FK08"}, {101, "FK09"}, {103, "FK11"}, {105, "FK13"},
        {106, "FK16"}, {107, "FK14"}, {109, "FK10"}, {111, "FK12"}, {113, "FK15"}, {114, "INS"},
        {115, "HOME"}, {116, "PGUP"}, {117, "DELE"}, {118, "FK04"}, {119, "END"},  {120, "FK02"},
        {121, "PGDN"}, {122, "FK01"}, {123, "LEFT"}, {124, "RGHT"}, {125, "DOWN"}, {126, "UP"},
    };
    // Every named code but Fn.
    ASSERT_EQ(std::size(cases), KeyCodeNames::names().size() - 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // With the sizes one apart, this leaves exactly one named code out, provided no row
        // repeats a code.
        ASSERT_TRUE(KeyCodeNames::names().contains(c.code));
        ASSERT_NE(MacKeyTable::xkbKeyName(c.code), nullptr);
        EXPECT_STREQ(MacKeyTable::xkbKeyName(c.code), c.xkb);
        EXPECT_EQ(MacKeyTable::macKeyCode(c.xkb), c.code);
    }
}

TEST(MacKeyTableTest, FnHasNoKeyAndEveryKeyHasOneCode) {
    EXPECT_EQ(MacKeyTable::xkbKeyName(63), nullptr);
    EXPECT_EQ(MacKeyTable::xkbKeyName(127), nullptr);
    // Absence is nullopt rather than 0, because 0 is itself a code, that of AC01.
    EXPECT_EQ(MacKeyTable::macKeyCode("NOPE"), std::nullopt);
    EXPECT_EQ(MacKeyTable::macKeyCode(nullptr), std::nullopt);
    std::set<std::string> names;
    for (const auto& [code, name] : MacKeyTable::entries()) {
        // The set holds strings, so names are compared by their text, not by pointer. If two codes
        // shared a name, macKeyCode could return only one of them.
        EXPECT_TRUE(names.insert(name).second) << name << " appears twice";
        EXPECT_EQ(MacKeyTable::macKeyCode(name), code);
    }
}

}  // namespace
}  // namespace tolva
