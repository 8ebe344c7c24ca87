/*
 * Pins down the full catalogue of hotkey actions: names, titles, categories, symbols, default
 * shortcuts and descriptions. One table holds the expected values and is walked in step with the
 * list of all actions, so both content and order are checked. Further tests cover uniqueness,
 * which a row-by-row comparison does not state, and the lookups from raw text and JSON, which must
 * refuse anything but an exact name.
 */
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/hotkey_action.h"

namespace tolva {
namespace {

// One expected row per action. The key code and modifiers are the numbers the default shortcut is
// built from, and the shown text is what that shortcut must display: modifiers 3 appears as ⌃⌥ and
// 7 as ⌃⌥⇧. The wheel flag says whether the action is offered in the radial menu.
struct ActionCase {
    const char* raw;
    const char* title;
    const char* category;
    bool wheel;
    std::uint32_t keyCode;
    std::uint32_t modifiers;
    const char* shown;
    const char* symbol;
};

// In allCases order.
const ActionCase kActions[] = {
    {"snip", "Snip and Pin", "pins", true, 1, 3, "⌃⌥S", "viewfinder"},
    {"livePin", "Live Pin", "pins", true, 1, 7, "⌃⌥⇧S", "dot.radiowaves.left.and.right"},
    {"delayedSnip", "Snip in 3 Seconds", "pins", true, 2, 7, "⌃⌥⇧D", "timer"},
    {"scrollingSnip", "Scrolling Screenshot", "pins", true, 5, 7, "⌃⌥⇧G", "scroll"},
    {"repeatSnip", "Repeat Last Snip", "pins", true, 15, 3, "⌃⌥R", "arrow.clockwise"},
    {"pinClipboard", "Pin from Clipboard", "pins", true, 9, 7, "⌃⌥⇧V", "doc.on.clipboard"},
    {"ocrRegion", "Copy Text from Screen", "pins", true, 31, 3, "⌃⌥O", "text.viewfinder"},
    {"closePin", "Close Focused Pin", "pins", true, 13, 3, "⌃⌥W", "xmark.rectangle"},
    {"closeAllPins", "Close All Pins", "pins", true, 7, 7, "⌃⌥⇧X", "rectangle.stack.badge.minus"},
    {"toggleClickThrough", "Toggle Click-Through", "pins", true, 35, 3, "⌃⌥P", "cursorarrow.click"},
    {"toggleAnnotation", "Toggle Annotation", "pins", true, 0, 3, "⌃⌥A", "pencil.tip"},
    {"openMedia", "Watch Video", "media", true, 9, 3, "⌃⌥V", "play.rectangle"},
    {"hideMedia", "Hide/Show Video", "media", true, 4, 3, "⌃⌥H", "eye.slash"},
    {"screenDraw", "Screen Drawing", "screen", true, 2, 3, "⌃⌥D", "pencil.and.outline"},
    {"notes", "Floating Notes", "notes", true, 45, 3, "⌃⌥N", "note.text"},
    {"calendar", "Mini Calendar", "notes", true, 8, 3, "⌃⌥C", "calendar"},
    {"placementMode", "Place Window with Mouse", "window", false, 7, 3, "⌃⌥X", "rectangle.dashed"},
    {"commandLauncher", "Show All Actions", "app", false, 37, 3, "⌃⌥L", "square.grid.2x2"},
};

// Adding, removing or moving an action means changing the table at the same place. Equal sizes are
// asserted before the loop because the table is indexed with positions from the action list.
TEST(HotkeyActionTest, EveryActionInOrderWithItsTitleCategoryWheelAndDefault) {
    const auto& all = HotkeyAction::allCases();
    ASSERT_EQ(all.size(), std::size(kActions));
    ASSERT_EQ(HotkeyAction::defaultCombos().size(), 18u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const ActionCase& c = kActions[i];
        // Puts the action's raw name into every failure message of this round.
        SCOPED_TRACE(c.raw);
        const HotkeyAction a = all[i];
        EXPECT_EQ(a.rawValue(), QString::fromLatin1(c.raw));
        EXPECT_EQ(a.title(), QString::fromLatin1(c.title));
        EXPECT_EQ(a.category().rawValue(), QString::fromLatin1(c.category));
        EXPECT_EQ(a.appearsInRadialMenu(), c.wheel);
        EXPECT_EQ(a.symbolName(), QString::fromLatin1(c.symbol));
        EXPECT_FALSE(a.detail().isEmpty());
        const KeyCombo combo = HotkeyAction::defaultCombos().at(a);
        EXPECT_EQ(combo, KeyCombo(c.keyCode, ModifierSet(c.modifiers)));
        // The modifier symbols lie outside Latin-1, so this text is decoded as UTF-8, unlike the
        // plain ASCII fields above.
        EXPECT_EQ(combo.displayString(), QString::fromUtf8(c.shown));
        EXPECT_TRUE(combo.isValidGlobalShortcut());
        // The raw name has to lead back to the same action, both directly and through JSON, where
        // it is written as a bare string.
        EXPECT_EQ(HotkeyAction::fromRawValue(a.rawValue()), a);
        EXPECT_EQ(hotkeyActionFromJson(hotkeyActionToJson(a)), a);
        EXPECT_EQ(hotkeyActionToJson(a).dump(), std::string("\"") + c.raw + "\"");
    }
}

// A set drops repeats, so 18 entries for 18 actions means that no two defaults look alike to the
// user. A new default that repeats an existing key and modifier pair fails here.
TEST(HotkeyActionTest, DefaultDisplayStringsArePairwiseDifferent) {
    std::set<QString> shown;
    for (const auto& [action, combo] : HotkeyAction::defaultCombos()) shown.insert(combo.displayString());
    EXPECT_EQ(shown.size(), 18u);
}

TEST(HotkeyActionTest, DetailSentences) {
    // A few full sentences, including the two longest, to catch truncation or swaps.
    EXPECT_EQ(HotkeyAction(HotkeyAction::snip).detail(),
              "Dim the screen and drag to pin a region on top of every window.");
    EXPECT_EQ(HotkeyAction(HotkeyAction::hideMedia).detail(),
              "Slide the floating video off the right edge; press again to bring it back to its previous "
              "position.");
    EXPECT_EQ(
        HotkeyAction(HotkeyAction::placementMode).detail(),
        "Hold the shortcut, move slightly in the small wheel that appears at the pointer, and release to "
        "place the focused window.");
    EXPECT_EQ(HotkeyAction(HotkeyAction::commandLauncher).detail(),
              "Open a clickable grid of every action, with live on/off state.");
    // Every description must be distinct, which catches a sentence pasted onto a second action
    // even where its full text is not spelled out above.
    std::set<QString> details;
    for (HotkeyAction a : HotkeyAction::allCases()) details.insert(a.detail());
    EXPECT_EQ(details.size(), 18u);
}

// No trimming, case folding or default takes place: "Snip", "snip " and the empty string all find
// nothing.
TEST(HotkeyActionTest, RawValueLookupIsExact) {
    const struct {
        const char* raw;
        std::optional<HotkeyAction> action;
    } cases[] = {
        {"ocrRegion", HotkeyAction::ocrRegion},
        {"snip", HotkeyAction::snip},
        {"commandLauncher", HotkeyAction::commandLauncher},
        {"Snip", std::nullopt},
        {"snip ", std::nullopt},
        {"", std::nullopt},
        {"ocrregion", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(HotkeyAction::fromRawValue(QString::fromLatin1(c.raw)), c.action);
        // Runs the same row through the JSON reader, so the two lookups cannot drift apart.
        EXPECT_EQ(hotkeyActionFromJson(nlohmann::ordered_json(c.raw)), c.action);
    }
    // Values that are not strings give no action instead of throwing; neither a number nor null is
    // turned into a name.
    EXPECT_EQ(hotkeyActionFromJson(nlohmann::ordered_json(3)), std::nullopt);
    EXPECT_EQ(hotkeyActionFromJson(nlohmann::json(nullptr)), std::nullopt);
}

// Order counts here too, as rows are matched by position. Each raw name must also lead back to its
// own category.
TEST(HotkeyActionTest, Categories) {
    const struct {
        const char* raw;
        const char* title;
    } cases[] = {
        {"pins", "Pins & Capture"},      {"media", "Video"},
        {"screen", "Screen Drawing"},    {"notes", "Notes & Calendar"},
        {"window", "Window Management"}, {"app", "App"},
    };
    const auto& all = HotkeyAction::Category::allCases();
    ASSERT_EQ(all.size(), std::size(cases));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(cases[i].raw);
        EXPECT_EQ(all[i].rawValue(), QString::fromLatin1(cases[i].raw));
        EXPECT_EQ(all[i].title(), QString::fromLatin1(cases[i].title));
        EXPECT_EQ(HotkeyAction::Category::fromRawValue(all[i].rawValue()), all[i]);
    }
    // The capitalised form is refused, so category lookup is as exact as action lookup.
    EXPECT_EQ(HotkeyAction::Category::fromRawValue(u"Pins"), std::nullopt);
}

}  // namespace
}  // namespace tolva
