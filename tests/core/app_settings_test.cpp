/*
 * Checks the settings record that holds shortcuts, window gap and feature preferences. Most tests
 * copy the shared defaults, change the copy and compare the result with literal values or with
 * another record. Shortcuts live in two places, a map from an action's raw value to its combo and
 * a set of cleared raw values, and the tests pin how setting, clearing and resetting keep the two
 * in step. Conflict detection goes by displayed text, while record equality compares the stored
 * values, so two combos can clash and still be unequal.
 */
#include <limits>

#include <gtest/gtest.h>

#include "core/app_settings.h"

namespace tolva {
namespace {

KeyCombo combo(std::uint32_t code, std::uint32_t modifiers) { return KeyCombo(code, ModifierSet(modifiers)); }

// Keeps the input order, so comparing its result with a literal list also checks the order of the
// actions.
std::vector<QString> rawValues(const std::vector<HotkeyAction>& actions) {
    std::vector<QString> out;
    for (const HotkeyAction a : actions) out.push_back(a.rawValue());
    return out;
}

TEST(AppSettingsTest, DefaultRecord) {
    const AppSettings& d = AppSettings::defaults();
    EXPECT_EQ(&d, &AppSettings::defaults()) << "built once";
    for (const HotkeyAction action : HotkeyAction::allCases())
        EXPECT_EQ(d.combo(action), HotkeyAction::defaultCombos().at(action)) << action.rawValue().toStdString();
    // The literal count makes this test fail when an action with a default shortcut is added or
    // removed, even if the loop above still passes.
    EXPECT_EQ(d.hotkeys.size(), 18u);
    EXPECT_TRUE(d.clearedHotkeys.empty());
    EXPECT_TRUE(d.conflictingActions().empty());
    EXPECT_EQ(d.windowGap, 0);
    EXPECT_FALSE(d.launchAtLogin);
    EXPECT_EQ(d.placement.zones, PlacementPreferences::defaultZones());
    EXPECT_EQ(d.screenDraw, ScreenDrawPreferences());
    // The comparison of doubles is exact, so a default that is computed and lands on a
    // neighbouring value would fail.
    EXPECT_EQ(d.notes.backgroundOpacity, 0.88);
    EXPECT_EQ(d.calendar.backgroundOpacity, 0.94);
    EXPECT_EQ(d.translate.sourceLanguage, QStringLiteral("auto"));
    EXPECT_EQ(d.translate.targetLanguage, TranslateLanguages::defaultTargetLanguage());
    EXPECT_FALSE(d.translate.hasAcceptedNetworkTranslation);
    EXPECT_FALSE(d.hasCompletedOnboarding);
    EXPECT_EQ(AppSettings::defaultHotkeys(), d.hotkeys);
}

TEST(AppSettingsTest, SettingAndClearingAShortcut) {
    AppSettings s = AppSettings::defaults();
    // Passing no combo records the raw value in the cleared set; setting a combo later must take
    // it out again.
    s.setCombo(std::nullopt, HotkeyAction::snip);
    EXPECT_EQ(s.combo(HotkeyAction::snip), std::nullopt);
    EXPECT_EQ(s.clearedHotkeys, std::set<QString>{QStringLiteral("snip")});
    s.setCombo(combo(2, 8), HotkeyAction::snip);
    EXPECT_EQ(s.combo(HotkeyAction::snip), combo(2, 8));
    EXPECT_TRUE(s.clearedHotkeys.empty());
    // An entry removed by direct assignment: no shortcut, not cleared either.
    s.hotkeys.erase(QStringLiteral("notes"));
    EXPECT_EQ(s.combo(HotkeyAction::notes), std::nullopt);
    EXPECT_TRUE(s.clearedHotkeys.empty());
}

TEST(AppSettingsTest, ResetRestoresEveryShortcutAndNothingElse) {
    AppSettings s = AppSettings::defaults();
    s.windowGap = 8;
    s.capture.includeCursor = true;
    // Two cleared actions and one changed one mean that reset has to repair both the map and the
    // cleared set.
    s.setCombo(std::nullopt, HotkeyAction::snip);
    s.setCombo(std::nullopt, HotkeyAction::calendar);
    s.setCombo(combo(12, 3), HotkeyAction::notes);
    s.resetHotkeys();
    // Comparing whole records, with the same two unrelated edits applied, catches a reset that
    // touches any other compared field.
    AppSettings expected = AppSettings::defaults();
    expected.windowGap = 8;
    expected.capture.includeCursor = true;
    EXPECT_EQ(s, expected);
    EXPECT_TRUE(s.clearedHotkeys.empty());
}

TEST(AppSettingsTest, ConflictingActionsCompareByDisplayedText) {
    const struct {
        const char* name;
        std::function<void(AppSettings&)> change;
        std::vector<QString> expected;
    } cases[] = {
        {"notes on the snip default", [](AppSettings& s) { s.setCombo(combo(1, 3), HotkeyAction::notes); },
         {"notes", "snip"}},
        {"two pairs mixed by raw value",
         [](AppSettings& s) {
             // The result is one flat list in raw value order, not grouped by pair: calendar and
             // livePin share one combo, notes and snip the other.
             s.setCombo(combo(1, 3), HotkeyAction::notes);
             s.setCombo(combo(12, 3), HotkeyAction::calendar);
             s.setCombo(combo(12, 3), HotkeyAction::livePin);
         },
         {"calendar", "livePin", "notes", "snip"}},
        {"three on one",
         [](AppSettings& s) {
             // The actions are assigned in a different order from the expected list, so assignment
             // order cannot leak into the result.
             s.setCombo(combo(12, 3), HotkeyAction::notes);
             s.setCombo(combo(12, 3), HotkeyAction::screenDraw);
             s.setCombo(combo(12, 3), HotkeyAction::closeAllPins);
         },
         {"closeAllPins", "notes", "screenDraw"}},
        {"a cleared action never conflicts",
         [](AppSettings& s) {
             // Notes takes the text of snip's default here, which would clash had snip not been
             // cleared first.
             s.setCombo(std::nullopt, HotkeyAction::snip);
             s.setCombo(combo(1, 3), HotkeyAction::notes);
         },
         {}},
        {"a modifier bit without a symbol shows the same text",
         [](AppSettings& s) { s.setCombo(combo(1, 35), HotkeyAction::notes); }, {"notes", "snip"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each row keeps one change from reaching the next. The modifier row uses
        // 35, which is 3 plus bit 32; the extra bit shows no symbol, so notes still clashes with
        // snip.
        AppSettings s = AppSettings::defaults();
        c.change(s);
        EXPECT_EQ(rawValues(s.conflictingActions()), c.expected);
    }
}

TEST(AppSettingsTest, Equality) {
    // Declared before the table because one row's lambda captures it by reference.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const AppSettings& d = AppSettings::defaults();
    const struct {
        const char* name;
        std::function<void(AppSettings&)> change;
        bool equalToDefaults;
    } cases[] = {
        {"negative zero", [](AppSettings& s) { s.windowGap = -0.0; }, true},
        {"map filled in another order",
         [](AppSettings& s) {
             // Refilling in reverse order must give an equal map, so insertion order plays no part
             // in equality.
             s.hotkeys.clear();
             for (auto it = HotkeyAction::allCases().rbegin(); it != HotkeyAction::allCases().rend(); ++it)
                 s.hotkeys[it->rawValue()] = HotkeyAction::defaultCombos().at(*it);
         },
         true},
        {"canonically equivalent map key",
         [](AppSettings& s) {
             // The entry count stays the same, but one key is replaced by an unrelated one, so
             // equality has to look at keys and not just sizes.
             s.hotkeys.erase(QStringLiteral("snip"));
             s.hotkeys[QStringLiteral("caf\u00e9")] = combo(1, 3);
         },
         false},
        {"not-a-number", [&](AppSettings& s) { s.windowGap = nan; }, false},
        {"one modifier bit", [](AppSettings& s) { s.setCombo(combo(1, 35), HotkeyAction::snip); }, false},
        {"cleared set", [](AppSettings& s) { s.clearedHotkeys.insert(QStringLiteral("x")); }, false},
        {"deep field", [](AppSettings& s) { s.screenshots.persistentThumbnailsEnabled = false; }, false},
        {"last field", [](AppSettings& s) { s.hasCompletedOnboarding = true; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings s = d;
        c.change(s);
        EXPECT_EQ(s == d, c.equalToDefaults);
    }
    AppSettings withNaN = d;
    // Comparing the record with itself rules out a shortcut that treats the same address as equal.
    withNaN.media.opacity = nan;
    EXPECT_FALSE(withNaN == withNaN) << "not-a-number equals nothing, not even itself";

    AppSettings a = d, b = d;
    // The first spelling uses one code point for the accented letter, the second a plain letter
    // plus a combining mark. QString's own == compares code units and would call them different,
    // so both the map keys and the cleared set need a canonical comparison.
    a.hotkeys[QStringLiteral("caf\u00e9")] = combo(1, 3);
    b.hotkeys[QStringLiteral("cafe\u0301")] = combo(1, 3);
    a.clearedHotkeys.insert(QStringLiteral("\u00c5"));
    b.clearedHotkeys.insert(QStringLiteral("A\u030a"));
    EXPECT_EQ(a, b) << "texts compare by canonical equivalence";
}

}  // namespace
}  // namespace tolva
