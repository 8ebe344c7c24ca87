/*
 * Checks ModifierSet as a 32-bit mask: its named bits, set algebra, symbol text and JSON form. The
 * raw value carries the state, so bits without a name survive construction and comparison but add
 * no symbol. Reading JSON gives an optional, which is empty when the value is not a whole number
 * that fits an unsigned 32-bit integer.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/modifier_set.h"

namespace tolva {
namespace {

TEST(ModifierSetTest, MembersHaveTheirBitsAndListsAreUnions) {
    EXPECT_EQ(ModifierSet::control.rawValue(), 1u);
    EXPECT_EQ(ModifierSet::option.rawValue(), 2u);
    EXPECT_EQ(ModifierSet::shift.rawValue(), 4u);
    EXPECT_EQ(ModifierSet::command.rawValue(), 8u);
    EXPECT_EQ(ModifierSet::function.rawValue(), 16u);
    EXPECT_EQ((ModifierSet{ModifierSet::control, ModifierSet::option, ModifierSet::shift}).rawValue(), 7u);
    EXPECT_TRUE(ModifierSet{}.isEmpty());
}

TEST(ModifierSetTest, SetOperations) {
    // The two sets overlap in bit 2 alone: union 7, intersection 2, symmetric difference 5, and a
    // - b leaves 1. A partial overlap makes the subset, superset and disjoint checks between a and
    // b all false.
    const ModifierSet a{ModifierSet::control, ModifierSet::option};  // 3
    const ModifierSet b{ModifierSet::option, ModifierSet::shift};    // 6
    EXPECT_EQ((a | b).rawValue(), 7u);
    EXPECT_EQ((a & b).rawValue(), 2u);
    EXPECT_EQ((a ^ b).rawValue(), 5u);
    EXPECT_EQ((a - b).rawValue(), 1u);
    EXPECT_TRUE(a.contains(ModifierSet::control));
    EXPECT_FALSE(a.contains(b));
    EXPECT_TRUE(ModifierSet::option.isSubset(a));
    EXPECT_FALSE(b.isSubset(a));
    EXPECT_TRUE(a.isSuperset(ModifierSet::option));
    EXPECT_FALSE(a.isSuperset(b));
    EXPECT_TRUE(a.isDisjoint(ModifierSet::command));
    EXPECT_FALSE(a.isDisjoint(b));

    ModifierSet m;
    m.insert(ModifierSet::command);
    m.update(ModifierSet::shift);
    EXPECT_EQ(m.rawValue(), 12u);
    m.remove(ModifierSet::command);
    EXPECT_EQ(m, ModifierSet::shift);
}

TEST(ModifierSetTest, UnknownBitsAreKeptAndCompared) {
    const ModifierSet withUnknown(35);  // control, option and bit 32
    EXPECT_EQ(withUnknown.rawValue(), 35u);
    EXPECT_NE(withUnknown, ModifierSet(3));
    EXPECT_EQ(withUnknown.symbols(), ModifierSet(3).symbols());
}

TEST(ModifierSetTest, SymbolsInFixedOrder) {
    // Symbol order is not bit order: function has the highest named bit, 16, yet fn comes first,
    // so 17 gives fn before the control sign.
    const struct {
        std::uint32_t raw;
        const char* symbols;
    } cases[] = {
        {0, ""},    {1, "⌃"},    {3, "⌃⌥"},      {7, "⌃⌥⇧"}, {8, "⌘"},
        {16, "fn"}, {17, "fn⌃"}, {31, "fn⌃⌥⇧⌘"}, {32, ""},   {12, "⇧⌘"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(ModifierSet(c.raw).symbols(), QString::fromUtf8(c.symbols));
    }
}

TEST(ModifierSetTest, JsonIsTheBareRawValue) {
    EXPECT_EQ(modifierSetToJson(ModifierSet(7)).dump(), "7");
    EXPECT_EQ(modifierSetToJson(ModifierSet(4294967295u)).dump(), "4294967295");

    // The value decides, not the spelling: 3.0 reads as 3 while 2.5 is refused. 4294967296 is
    // 2^32, one past the largest raw value, and must be refused rather than wrapped to 0.
    const struct {
        const char* json;
        std::optional<std::uint32_t> raw;
    } cases[] = {
        {"3", 3},
        {"0", 0},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"-1", std::nullopt},
        {"2.5", std::nullopt},
        {"3.0", 3},
        {"\"3\"", std::nullopt},
        {"null", std::nullopt},
        {"true", std::nullopt},
        {"[3]", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto m = modifierSetFromJson(nlohmann::ordered_json::parse(c.json));
        ASSERT_EQ(m.has_value(), c.raw.has_value());
        if (m) {
            EXPECT_EQ(m->rawValue(), *c.raw);
        }
        // The reader must also take the key-sorting json type and reach the same verdict as for
        // ordered_json.
        EXPECT_EQ(modifierSetFromJson(nlohmann::json::parse(c.json)).has_value(), c.raw.has_value());
    }
}

}  // namespace
}  // namespace tolva
