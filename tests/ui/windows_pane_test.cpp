// The Windows section: the zone editor's write rules (on the rules alone and
// through the pane's sliders into the store), the grid of cards, "Fill
// Screen", names, switches, the restore question and the margin slider.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include "ui/placement_grid_editor.h"
#include "ui/placement_zone_card.h"
#include "ui/placement_zone_editor.h"
#include "ui/placement_zone_edits.h"
#include "ui/placement_zone_preview.h"
#include "ui/toggle_switch.h"
#include "ui/windows_pane.h"
#include "ui_harness.h"

namespace tolva::test {
namespace {

using E = PlacementZoneEditor;

struct Pane {
    UiHarness h;
    // A pointer and not a plain member, so that the settings can be seeded before the pane is
    // built from them. Declared after h, it is destroyed while the store still exists.
    std::unique_ptr<WindowsPane> pane;
    explicit Pane(const AppSettings& seed = AppSettings::defaults()) {
        h.settings.setSettings(seed);
        pane = std::make_unique<WindowsPane>(h.settings, h.dialogs);
        pane->resize(760, 1000);
        pane->show();
        UiHarness::settle();
    }
    // Reads the store and not the widgets, so a test sees what was really written.
    PlacementZone stored(PlacementSlot slot) const {
        return PlacementZoneEdits::zone(h.settings.settings().placement, slot);
    }
    PlacementZoneEditor& editor() { return *pane->editor(); }
    // Stands in for a drag. QSlider signals only when its value changes, so setting the value it
    // already has does nothing.
    void slide(E::Slider s, int v) { editor().slider(s)->setValue(v); }
    QString shownPercent(E::Slider s) { return editor().valueText(s)->text(); }
};

// Zones are stored as fractions of the frame while the sliders and the rules take percent: 33 here
// becomes 0.33.
PlacementRect percentRect(double x, double y, double w, double h) {
    return {x / 100, y / 100, w / 100, h / 100};
}

TEST(WindowsPaneTest, WriteRulesKeepTheZoneInsideTheFrame) {
    using Rule = PlacementRect (*)(PlacementRect, double);
    struct Case {
        const char* what;
        PlacementRect start;
        Rule rule;
        // In percent, as a slider gives it; the rectangles on either side are fractions.
        double value;
        PlacementRect expected;
    };
    // Moving gives way in position and resizing gives way in size. At width 40, from left 80 stops
    // at 100 - 40 = 60; at from left 60, width 80 stops at 100 - 60 = 40. For the floor row, x
    // 0.99 leaves room for 0.01, which is raised to 0.03, and x then drops to 0.97 so the zone
    // still ends at 1. In the last row 1 - 1.2 is negative, so x is held at 0, and the width of
    // 1.2 stays because a move does not resize.
    const Case cases[] = {
        {"full width: from left stays 0", percentRect(0, 0, 100, 100), PlacementZoneEdits::withLeft, 30,
         percentRect(0, 0, 100, 100)},
        {"width 40: from left stops at 60", percentRect(0, 0, 40, 100), PlacementZoneEdits::withLeft, 80,
         percentRect(60, 0, 40, 100)},
        {"from left below 0 is 0", percentRect(20, 0, 40, 100), PlacementZoneEdits::withLeft, -5,
         percentRect(0, 0, 40, 100)},
        {"from left 60: width stops at 40", percentRect(60, 0, 20, 100), PlacementZoneEdits::withWidth, 80,
         percentRect(60, 0, 40, 100)},
        {"width below 3 stores 3", percentRect(0, 0, 50, 100), PlacementZoneEdits::withWidth, 1,
         percentRect(0, 0, 3, 100)},
        {"the width floor wins, then x comes back",
         {0.99, 0, 0.01, 1},
         PlacementZoneEdits::withWidth,
         50,
         percentRect(97, 0, 3, 100)},
        {"height 50: from top stops at 50", percentRect(0, 0, 100, 50), PlacementZoneEdits::withTop, 90,
         percentRect(0, 50, 100, 50)},
        {"from top 30: height stops at 70", percentRect(0, 30, 100, 20), PlacementZoneEdits::withHeight, 100,
         percentRect(0, 30, 100, 70)},
        {"wider than the frame (edited file): from left 0",
         {0, 0, 1.2, 1},
         PlacementZoneEdits::withLeft,
         10,
         {0, 0, 1.2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlacementRect r = c.rule(c.start, c.value);
        // Compared with a tolerance, since sums such as 1 - 0.33 are not exact in floating point.
        EXPECT_NEAR(r.x, c.expected.x, 1e-12);
        EXPECT_NEAR(r.y, c.expected.y, 1e-12);
        EXPECT_NEAR(r.width, c.expected.width, 1e-12);
        EXPECT_NEAR(r.height, c.expected.height, 1e-12);
    }
}

TEST(WindowsPaneTest, OpensOnTheCentreAndEditsThroughTheStore) {
    Pane p;
    EXPECT_EQ(p.pane->selectedSlot(), PlacementSlot::center);
    EXPECT_EQ(p.editor().nameField()->text(), "Maximize");
    for (auto [s, text] :
         {std::pair{E::fromLeft, "0%"}, {E::fromTop, "0%"}, {E::width, "100%"}, {E::height, "100%"}})
        EXPECT_EQ(p.shownPercent(s), text);

    // Choose the right half and make it the right third, a quarter down.
    p.pane->grid()->card(PlacementSlot::right)->face()->click();
    EXPECT_EQ(p.pane->selectedSlot(), PlacementSlot::right);
    EXPECT_EQ(p.editor().nameField()->text(), "Right Half");
    // Made after the slot was chosen, so it counts only the writes of the sliders below.
    QSignalSpy assignments(&p.h.settings, &SettingsStore::changed);
    // The order is part of the test. From left 80 stops at 100 - 33 = 67 and is written. From top
    // 25 has no room while the height is 100, so nothing is written; the same move after height 50
    // may go as far as 50 and succeeds. Five moves therefore make four writes.
    p.slide(E::width, 33);
    p.slide(E::fromLeft, 80);  // stops at 67
    p.slide(E::fromTop, 25);   // full height: stays 0
    p.slide(E::height, 50);
    p.slide(E::fromTop, 25);
    EXPECT_EQ(assignments.size(), 4) << "a move the limit holds back writes nothing";
    const PlacementZone right = p.stored(PlacementSlot::right);
    EXPECT_NEAR(right.rect.x, 0.67, 1e-12);
    EXPECT_NEAR(right.rect.y, 0.25, 1e-12);
    EXPECT_NEAR(right.rect.width, 0.33, 1e-12);
    EXPECT_NEAR(right.rect.height, 0.5, 1e-12);
    // The slider was set to 80, so the editor has to put it back to the stored value.
    EXPECT_EQ(p.editor().slider(E::fromLeft)->value(), 67) << "the slider shows where the limit held it";
    EXPECT_EQ(p.shownPercent(E::fromLeft), "67%");
    // Only that zone changed.
    for (PlacementSlot slot : PlacementSlot::allCases()) {
        if (slot != PlacementSlot::right) {
            EXPECT_EQ(p.stored(slot), *PlacementPreferences().zone(slot));
        }
    }
    // The card's shape is the stored fraction of the area it is given: 100.5 from the left, 13
    // down, 49.5 wide and 26 high.
    EXPECT_EQ(PlacementZoneCard::shapeArea(right.rect, QSizeF(150, 52)),
              QRectF(150 * 0.67, 52 * 0.25, 150 * 0.33, 26));
}

TEST(WindowsPaneTest, FillScreenNamesAndSwitches) {
    Pane p;
    p.pane->selectSlot(PlacementSlot::topLeft);
    p.editor().nameField()->setText("Corner");
    // setText() does not emit textEdited, which QLineEdit keeps for typing, so the signal is sent
    // by hand to make this count as the user's edit.
    emit p.editor().nameField()->textEdited("Corner");
    p.editor().enabledSwitch()->click();
    // Pressed last, when the name and the switch already differ from their defaults; an edit that
    // replaced the whole zone would lose them.
    p.editor().fillScreenButton()->click();
    const PlacementZone z = p.stored(PlacementSlot::topLeft);
    EXPECT_EQ(z.name, "Corner");
    EXPECT_FALSE(z.isEnabled);
    EXPECT_EQ(z.rect, PlacementRect::full) << "Fill Screen keeps name and switch";
    PlacementZoneCard* card = p.pane->grid()->card(PlacementSlot::topLeft);
    EXPECT_FALSE(card->enabledSwitch()->isChecked()) << "the card follows the editor";
    // The other direction: the card's switch writes to the same stored zone that the editor
    // changed.
    card->enabledSwitch()->click();
    EXPECT_TRUE(p.stored(PlacementSlot::topLeft).isEnabled) << "and the card's switch writes too";

    // A cleared name reads as the slot's title everywhere.
    p.pane->selectSlot(PlacementSlot::center);
    p.editor().nameField()->clear();
    // As with setText(), clear() does not emit textEdited.
    emit p.editor().nameField()->textEdited(QString());
    PlacementZoneCard* centre = p.pane->grid()->card(PlacementSlot::center);
    // The centre's default name is "Maximize" and its slot's title is "Center", so these texts
    // show that the title is used and not the old name.
    EXPECT_EQ(centre->face()->accessibleName(), "Center placement zone");
    EXPECT_EQ(centre->face()->toolTip(), "Select Center to edit its size and position");
    EXPECT_EQ(centre->face()->accessibleDescription(), "Selected");
    EXPECT_EQ(centre->enabledSwitch()->accessibleName(), "Enable Center");
}

TEST(WindowsPaneTest, AMissingZoneIsShownFullAndAppendedOnItsFirstEdit) {
    AppSettings seed = AppSettings::defaults();
    // The default list starts with the top-left zone; erasing it leaves eight.
    seed.placement.zones.erase(seed.placement.zones.begin());  // no top-left zone
    Pane p(seed);
    p.pane->selectSlot(PlacementSlot::topLeft);
    EXPECT_EQ(p.editor().nameField()->text(), "Top Left");
    EXPECT_EQ(p.shownPercent(E::width), "100%");
    p.slide(E::width, 50);
    // The first edit brings the list back to nine. The size is asserted first because back() needs
    // a list that is not empty.
    ASSERT_EQ(p.h.settings.settings().placement.zones.size(), 9u);
    // The new zone goes to the end and not to its old place at the front, so a zone has to be
    // looked up by its slot and never by its position in the list.
    EXPECT_EQ(p.h.settings.settings().placement.zones.back().slot, PlacementSlot::topLeft);
    EXPECT_NEAR(p.stored(PlacementSlot::topLeft).rect.width, 0.5, 1e-12);
}

TEST(WindowsPaneTest, RestoreAsksAndReturnKeepsTheZones) {
    Pane p;
    p.pane->selectSlot(PlacementSlot::left);
    p.slide(E::width, 30);
    // Taken after the edit, so that "Cancel" is checked against changed settings and not against
    // the defaults.
    const AppSettings edited = p.h.settings.settings();
    p.h.alerts.responses = {Alert::kSecondButton};
    p.pane->findChild<QPushButton*>("restoreDefaultPlacement")->click();
    ASSERT_EQ(p.h.alerts.shown.size(), 1u);
    const Alert& alert = p.h.alerts.shown[0];
    EXPECT_EQ(alert.message, "Restore default placement zones?");
    EXPECT_EQ(alert.informativeText, "All nine zones will return to their original sizes and positions.");
    EXPECT_EQ(alert.buttons, (QStringList{"Restore", "Cancel"}));
    // Both numbers are positions in the buttons above: Return takes 1, "Cancel", and the
    // destructive one is 0, "Restore".
    EXPECT_EQ(alert.defaultButton, 1) << "Return chooses Cancel";
    EXPECT_EQ(alert.destructiveButton, 0);
    EXPECT_TRUE(p.h.settings.settings() == edited);
    EXPECT_EQ(p.pane->selectedSlot(), PlacementSlot::left);

    p.h.alerts.responses = {Alert::kFirstButton};
    // Called directly this time; the button was covered by the first round.
    p.pane->restoreDefaultPlacement();
    EXPECT_TRUE(p.h.settings.settings().placement == PlacementPreferences());
    // Restoring also moves the selection back to the centre, while "Cancel" above left it on the
    // left half.
    EXPECT_EQ(p.pane->selectedSlot(), PlacementSlot::center);
    EXPECT_EQ(p.editor().nameField()->text(), "Maximize");
}

TEST(WindowsPaneTest, MarginAndFooter) {
    AppSettings seed = AppSettings::defaults();
    // Halfway between two whole points: the text shows 7.5 rounded up to 8.
    seed.windowGap = 7.5;
    // With no combination the footer has to say "Not set" where the keys would stand.
    seed.setCombo(std::nullopt, HotkeyAction::placementMode);
    Pane p(seed);
    EXPECT_EQ(p.pane->gapText()->text(), "8 pt");
    EXPECT_TRUE(
        p.pane->placementFooter()->text().startsWith("Press and hold Not set. A small wheel appears"));
    p.pane->findChild<QSlider*>("windowGap")->setValue(40);
    EXPECT_EQ(p.h.settings.settings().windowGap, 40);
    EXPECT_EQ(p.pane->gapText()->text(), "40 pt");
    AppSettings s = p.h.settings.settings();
    // Key code 7 is X. The change goes through the store, so the footer has to follow bindings
    // that are edited outside this pane.
    s.setCombo(KeyCombo(7, ModifierSet::control | ModifierSet::option), HotkeyAction::placementMode);
    p.h.settings.setSettings(s);
    EXPECT_TRUE(p.pane->placementFooter()->text().startsWith("Press and hold Ctrl+Alt+X. "));
}

TEST(WindowsPaneTest, ShapesAreClampedAndNeverVanish) {
    // Card: at least 3 pt, centred; preview: at least 2 pt at the top-left corner.
    const PlacementRect tiny{0.5, 0.5, 0.001, 0.001};
    // A thousandth of this area would be 0.1 by 0.052, too small to see, so both sides are raised
    // to 3.
    const QRectF card = PlacementZoneCard::shapeArea(tiny, QSizeF(100, 52));
    EXPECT_EQ(card.size(), QSizeF(3, 3));
    const QRectF preview = PlacementZonePreview::zoneArea(tiny, QSizeF(170, 106));
    EXPECT_GE(preview.width(), 2);
    EXPECT_GE(preview.height(), 2);
    // Too far left and too low, but small enough to fit: x goes from -0.5 to 0 and y from 0.9 to 1
    // - 0.5 = 0.5. The zone is moved inside and keeps its size of 50 by 50.
    const QRectF outside = PlacementZonePreview::zoneArea({-0.5, 0.9, 0.5, 0.5}, QSizeF(100, 100));
    EXPECT_EQ(outside, QRectF(0, 50, 50, 50));
}

}  // namespace
}  // namespace tolva::test
