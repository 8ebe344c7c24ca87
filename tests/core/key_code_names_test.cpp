/*
 * Checks the lookup that turns a key code into the text shown for it, first against a table of the
 * named codes and then against codes that have no name. The first test ties the map and the lookup
 * function to the same rows; the second shows that a code missing from the map still gets readable
 * text made from its number.
 */
#include <gtest/gtest.h>

#include "core/key_code_names.h"

namespace tolva {
namespace {

TEST(KeyCodeNamesTest, EveryNamedCode) {
    const struct {
        std::uint32_t code;
        const char* name;
    } cases[] = {
        {0, "A"},     {1, "S"},     {2, "D"},     {3, "F"},      {4, "H"},     {5, "G"},     {6, "Z"},
        {7, "X"},     {8, "C"},     {9, "V"},     {11, "B"},     {12, "Q"},    {13, "W"},    {14, "E"},
        {15, "R"},    {16, "Y"},    {17, "T"},    {18, "1"},     {19, "2"},    {20, "3"},    {21, "4"},
        {22, "6"},    {23, "5"},    {24, "="},    {25, "9"},     {26, "7"},    {27, "-"},    {28, "8"},
        {29, "0"},    {30, "]"},    {31, "O"},    {32, "U"},     {33, "["},    {34, "I"},    {35, "P"},
        {36, "↩"},    {37, "L"},    {38, "J"},    {39, "'"},     {40, "K"},    {41, ";"},    {42, "\\"},
        {43, ","},    {44, "/"},    {45, "N"},    {46, "M"},     {47, "."},    {48, "⇥"},    {49, "Space"},
        {50, "`"},    {51, "⌫"},    {53, "⎋"},    {63, "fn"},    {96, "F5"},   {97, "F6"},   {98, "F7"},
        {99, "F3"},   {100, "F8"},  {101, "F9"},  {103, "F11"},  {105, "F13"}, {106, "F16"}, {107, "F14"},
        {109, "F10"}, {111, "F12"}, {113, "F15"}, {114, "Help"}, {115, "↖"},   {116, "⇞"},   {117, "⌦"},
        {118, "F4"},  {119, "↘"},   {120, "F2"},  {121, "⇟"},    {122, "F1"},  {123, "←"},   {124, "→"},
        {125, "↓"},   {126, "↑"},
    };
    // The codes in the table only go up, so 79 rows are 79 different codes; with the map also at
    // 79 and each row found in it, the map has no room for another entry.
    ASSERT_EQ(std::size(cases), 79u);
    EXPECT_EQ(KeyCodeNames::names().size(), 79u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(KeyCodeNames::name(c.code), QString::fromUtf8(c.name));
        EXPECT_EQ(KeyCodeNames::names().at(c.code), QString::fromUtf8(c.name));
    }
}

TEST(KeyCodeNamesTest, CodesWithoutEntryShowTheirNumber) {
    // These sit in the gaps of the table: 54 and 62 are the two ends of one gap, 127 follows the
    // last named code, and 4294967295 must print unsigned, not as -1.
    for (std::uint32_t code :
         {10u, 52u, 54u, 62u, 64u, 82u, 95u, 102u, 104u, 108u, 110u, 112u, 127u, 4294967295u}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(KeyCodeNames::names().count(code), 0u);
        EXPECT_EQ(KeyCodeNames::name(code), QStringLiteral("Key ") + QString::number(code));
    }
}

}  // namespace
}  // namespace tolva
