/*
 * Pins how a key code and a set of modifier bits behave as one value: its symbol text, its desktop
 * text, whether it may serve as a global shortcut, its equality and hash, and its JSON form. The
 * tables build each combination from raw numbers, so bits without a meaning can be tried too. Such
 * bits are invisible in the text but still count for equality, hashing and storage, and several
 * tests depend on that difference.
 */
#include <unordered_set>

#include <gtest/gtest.h>
#include <QKeySequence>
#include <nlohmann/json.hpp>

#include "core/key_combo.h"

namespace tolva {
namespace {

struct ComboCase {
    std::uint32_t keyCode;
    // Raw bits as the rows use them: 1 is control, 2 option, 4 shift, 8 the ⌘ key and 16 function;
    // 32 has no symbol.
    std::uint32_t modifiers;
    const char* shown;
    // True when control, option, ⌘ or function is among the bits. The key code does not decide it:
    // 63 without modifiers is still false.
    bool validGlobal;
};

TEST(KeyComboTest, DisplayStringAndValidity) {
    // Symbols come in the order fn, ⌃, ⌥, ⇧, ⌘ and then the key, which is not bit order: 31 is
    // 16+8+4+2+1 and starts with fn. Raw 36 is 32+4, so it reads as shift only and stays invalid.
    const ComboCase cases[] = {
        {1, 3, "⌃⌥S", true},     {63, 16, "fn", true},  // the Fn key alone
        {63, 17, "fn⌃fn", true},                        // Fn key with control is not "Fn alone"
        {63, 0, "fn", false},                           // the key name, no modifiers
        {3, 16, "fnF", true},    {10, 3, "⌃⌥Key 10", true}, {0, 0, "A", false},
        {0, 4, "⇧A", false},  // shift alone is not enough
        {0, 8, "⌘A", true},      {0, 2, "⌥A", true},        {0, 1, "⌃A", true},
        {0, 32, "A", false},  // a bit without a member
        {0, 36, "⇧A", false},    {0, 31, "fn⌃⌥⇧⌘A", true},  {49, 8, "⌘Space", true},
        {96, 4, "⇧F5", false},   {82, 1, "⌃Key 82", true},  {4294967295u, 8, "⌘Key 4294967295", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keyCode << "/" << c.modifiers);
        const KeyCombo combo(c.keyCode, ModifierSet(c.modifiers));
        EXPECT_EQ(combo.displayString(), QString::fromUtf8(c.shown));
        EXPECT_EQ(combo.isValidGlobalShortcut(), c.validGlobal);
    }
    EXPECT_EQ(KeyCombo::functionKeyCode, 63u);
    EXPECT_TRUE(KeyCombo(63, ModifierSet::function).isFunctionKeyAlone());
    // Raw 17 is 16+1, so the added control bit is enough to fail; the next line keeps the function
    // bit but changes the key, which fails as well.
    EXPECT_FALSE(KeyCombo(63, ModifierSet(17)).isFunctionKeyAlone());
    EXPECT_FALSE(KeyCombo(3, ModifierSet::function).isFunctionKeyAlone());
}

TEST(KeyComboTest, NativeTextIsWhatALinuxDesktopShows) {
    struct Case {
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        const char* shown;
        QKeyCombination qt;  // the same keys for Qt; {} where Qt has no such key or modifier
    };
    // With key code 63 the function bit is not written a second time, so raw 17 gives "Ctrl+Fn"
    // here while displayString() gives "fn⌃fn".
    const Case cases[] = {
        {1, 3, "Ctrl+Alt+S", Qt::CTRL | Qt::ALT | Qt::Key_S},
        {5, 7, "Ctrl+Alt+Shift+G", Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_G},
        {49, 8, "Super+Space", {}},
        {0, 15, "Ctrl+Alt+Shift+Super+A", {}},
        {63, 16, "Fn", {}},
        {63, 17, "Ctrl+Fn", {}},
        {3, 16, "Fn+F", {}},
        {53, 0, "Esc", QKeyCombination(Qt::Key_Escape)},
        {36, 1, "Ctrl+Return", Qt::CTRL | Qt::Key_Return},
        {48, 2, "Alt+Tab", Qt::ALT | Qt::Key_Tab},
        {51, 1, "Ctrl+Backspace", Qt::CTRL | Qt::Key_Backspace},
        {117, 4, "Shift+Del", Qt::SHIFT | Qt::Key_Delete},
        {115, 0, "Home", QKeyCombination(Qt::Key_Home)},
        {119, 0, "End", QKeyCombination(Qt::Key_End)},
        {116, 1, "Ctrl+PgUp", Qt::CTRL | Qt::Key_PageUp},
        {121, 1, "Ctrl+PgDown", Qt::CTRL | Qt::Key_PageDown},
        {123, 3, "Ctrl+Alt+Left", Qt::CTRL | Qt::ALT | Qt::Key_Left},
        {124, 3, "Ctrl+Alt+Right", Qt::CTRL | Qt::ALT | Qt::Key_Right},
        {125, 3, "Ctrl+Alt+Down", Qt::CTRL | Qt::ALT | Qt::Key_Down},
        {126, 3, "Ctrl+Alt+Up", Qt::CTRL | Qt::ALT | Qt::Key_Up},
        {96, 4, "Shift+F5", Qt::SHIFT | Qt::Key_F5},
        {24, 1, "Ctrl+=", Qt::CTRL | Qt::Key_Equal},
        {10, 3, "Ctrl+Alt+Key 10", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keyCode << "/" << c.modifiers);
        const KeyCombo combo(c.keyCode, ModifierSet(c.modifiers));
        EXPECT_EQ(combo.nativeText(), QString::fromUtf8(c.shown));
        // A default QKeyCombination holds Qt::Key_unknown, so rows with {} skip this comparison
        // and rest on the literal text alone.
        if (c.qt.key() != Qt::Key_unknown) {
            EXPECT_EQ(combo.nativeText(), QKeySequence(c.qt).toString(QKeySequence::NativeText));
        }
    }
}

TEST(KeyComboTest, EqualityAndHashUseKeyCodeAndWholeRawValue) {
    const KeyCombo a(1, ModifierSet(3));
    // Control is 1 and option is 2, so the list form must arrive at the same raw value 3.
    const KeyCombo b(1, ModifierSet{ModifierSet::control, ModifierSet::option});
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<KeyCombo>{}(a), std::hash<KeyCombo>{}(b));

    // 35 is 32+2+1: the extra bit shows no symbol, so the text equals that of raw 3. Equality
    // therefore cannot be built on the displayed text.
    const KeyCombo unknownBit(1, ModifierSet(35));
    EXPECT_NE(a, unknownBit);
    EXPECT_EQ(a.displayString(), unknownBit.displayString());
    EXPECT_NE(a, KeyCombo(2, ModifierSet(3)));

    // Swapped key code and raw value must not collide in a set.
    std::unordered_set<KeyCombo> set = {a, b, unknownBit, KeyCombo(3, ModifierSet(1)),
                                        KeyCombo(1, ModifierSet(3))};
    // Of the five entries, a, b and the last are equal, which leaves (1,3), (1,35) and (3,1).
    EXPECT_EQ(set.size(), 3u);
    // A set would work even if these hashes were equal. The stricter check rules out a symmetric
    // mix such as a plain sum or XOR, where 3 with 1 equals 1 with 3.
    EXPECT_NE(std::hash<KeyCombo>{}(KeyCombo(3, ModifierSet(1))), std::hash<KeyCombo>{}(a));
}

TEST(KeyComboTest, JsonRoundTripAndRejections) {
    EXPECT_EQ(keyComboToJson(KeyCombo(1, ModifierSet(3))).dump(), R"({"keyCode":1,"modifiers":3})");

    // Both fields must be present as whole numbers from 0 to 4294967295; 4294967296 is one too
    // many. Field order is free and unknown fields are ignored.
    const struct {
        const char* json;
        std::optional<KeyCombo> combo;
    } cases[] = {
        {R"({"keyCode":1,"modifiers":3})", KeyCombo(1, ModifierSet(3))},
        {R"({"modifiers":3,"keyCode":1})", KeyCombo(1, ModifierSet(3))},
        {R"({"keyCode":1,"modifiers":3,"note":"x"})", KeyCombo(1, ModifierSet(3))},
        {R"({"keyCode":4294967295,"modifiers":4294967295})", KeyCombo(4294967295u, ModifierSet(4294967295u))},
        {R"({"keyCode":1})", std::nullopt},
        {R"({"modifiers":3})", std::nullopt},
        {R"({"keyCode":-1,"modifiers":3})", std::nullopt},
        {R"({"keyCode":1,"modifiers":4294967296})", std::nullopt},
        {R"({"keyCode":"1","modifiers":3})", std::nullopt},
        {R"({"keyCode":1,"modifiers":null})", std::nullopt},
        {R"({"keyCode":1.5,"modifiers":3})", std::nullopt},
        {R"([1,3])", std::nullopt},
        {R"("snip")", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(keyComboFromJson(nlohmann::ordered_json::parse(c.json)), c.combo);
        // The reader has to accept both JSON types, the one that keeps insertion order and the one
        // that sorts its keys.
        EXPECT_EQ(keyComboFromJson(nlohmann::json::parse(c.json)), c.combo);
    }

    // Goes through text and back; 35 and 4294967295 show that bits without a symbol are stored,
    // not masked away.
    for (std::uint32_t raw : {0u, 3u, 16u, 35u, 4294967295u}) {
        const KeyCombo combo(63, ModifierSet(raw));
        EXPECT_EQ(keyComboFromJson(nlohmann::ordered_json::parse(keyComboToJson(combo).dump())), combo);
    }
}

}  // namespace
}  // namespace tolva
