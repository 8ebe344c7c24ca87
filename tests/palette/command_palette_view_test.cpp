/*
 * Covers the way from a list of items to the visible palette: grouping by category, filtering and
 * ranking by the query, then the view with its grid, keyboard selection and tiles. The view tests
 * share a fixture that fills a model, shows a view on it and records what arrives at the model's
 * onAction and onClose. Keys go to the filter field, which serves both the query and the
 * selection.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "core/app_settings.h"
#include "palette/command_palette_grid.h"
#include "palette/command_palette_groups.h"
#include "palette/command_palette_items.h"
#include "palette/command_palette_model.h"
#include "palette/command_palette_tile.h"
#include "palette/command_palette_view.h"
#include "support/tolva_theme.h"

namespace tolva {
namespace {

// Fields go in by position: after the detail come an empty shortcut, the icon, the category,
// inactive, enabled and the action. The action is the same for each item, so tests tell items
// apart by id.
CommandPaletteItem item(const QString& id, const QString& category, const QString& title = "T") {
    return {id,    title,    "detail",
            "",    "circle", category,
            false, true,     LauncherAction::app(LauncherAppAction::welcome)};
}

QStringList ids(const std::vector<CommandPaletteItem>& items) {
    QStringList out;
    for (const auto& i : items) out << i.id;
    return out;
}

// a2 joins the group of a1 although b1 stands between them; a group's place is that of its first
// item.
TEST(CommandPaletteGroupsTest, OneGroupPerCategoryInFirstSeenOrder) {
    const auto groups = CommandPaletteGroups::groups({item("a1", "A"), item("b1", "B"), item("a2", "A")});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].category, "A");
    EXPECT_EQ(ids(groups[0].items), QStringList({"a1", "a2"}));
    EXPECT_EQ(groups[1].category, "B");
    EXPECT_TRUE(CommandPaletteGroups::groups({}).empty());
}

TEST(CommandPaletteGroupsTest, AWholeTitleWordRanksAboveAPrefixASubstringAndACategory) {
    // Listed worst first, so only the ranking can put them right.
    const std::vector<CommandPaletteItem> items = {
        item("category", "Pin Tools", QStringLiteral("Close All")),
        item("substring", "App", QStringLiteral("Unpinned Windows")),
        item("prefix", "App", QStringLiteral("Pinboard")),
        item("word", "App", QStringLiteral("Pin Screen")),
        item("other", "App", QStringLiteral("Settings")),
    };
    // Four items contain pin: as a title word, at the start of Pinboard, inside Unpinned, and as a
    // word of the category Pin Tools.
    EXPECT_EQ(ids(CommandPaletteGroups::filtered(items, "pin")),
              QStringList({"word", "prefix", "substring", "category"}));
    // Every word counts: two title words beat one title word and a category.
    EXPECT_EQ(ids(CommandPaletteGroups::filtered(items, "pin screen")), QStringList({"word"}));
    // The words of a query may match in different places: close is in the title Close All, pin in
    // its category.
    EXPECT_EQ(ids(CommandPaletteGroups::filtered(items, "close pin")), QStringList({"category"}));
}

TEST(CommandPaletteGroupsTest, TheFilterMatchesEveryWordInTheTitleOrAWordOfTheCategory) {
    const auto all = CommandPaletteItems::build(LauncherActivity{}, AppSettings::defaults(),
                                                [](const QString&) { return true; });
    struct Case {
        const char* query;
        QStringList expected;
    };
    // Items of equal rank keep the catalogue order, as the three tiles with Video in the title
    // show. For window, Unlock Click-Through Windows comes last because its title has a longer
    // word that merely begins with it. Case and extra blanks are ignored. apture finds nothing:
    // the inside of a category word does not count, unlike the inside of a title word.
    const Case cases[] = {
        {"notes", {"hotkey.notes", "hotkey.calendar"}},  // "Notes & Calendar"
        {"calendar", {"hotkey.calendar", "hotkey.notes"}},
        {"  SHOW   mini ", {"hotkey.calendar"}},
        {"video", {"hotkey.openMedia", "hotkey.hideMedia", "app.changeVideoURL"}},
        {"window", {"hotkey.hideMedia", "hotkey.placementMode", "app.unlockClickThrough"}},
        {"clip pin", {"hotkey.pinClipboard", "app.pinClipboard"}},
        {"capture",
         {"hotkey.snip", "hotkey.livePin", "hotkey.delayedSnip", "hotkey.scrollingSnip", "hotkey.repeatSnip",
          "hotkey.pinClipboard", "hotkey.ocrRegion", "hotkey.closePin", "hotkey.closeAllPins",
          "hotkey.toggleClickThrough", "hotkey.toggleAnnotation"}},
        {"apture", {}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(CommandPaletteGroups::filtered(all, QString::fromUtf8(c.query))), c.expected)
            << c.query;
    }
    // A query of blanks has no words, so nothing is filtered out.
    EXPECT_EQ(CommandPaletteGroups::filtered(all, "   ").size(), all.size());
    CommandPaletteItem accented = item("x", "App", QStringLiteral("Caf\u00e9 Menu"));
    EXPECT_TRUE(CommandPaletteGroups::matches(accented, "cafe"));
}

class CommandPaletteViewTest : public testing::Test {
protected:
    // The tests start from the default tiles, an empty filter and no selection. The view has to be
    // shown for isVisible to be true of its children, and its width of 620 gives the four columns
    // that the arrow key test counts on.
    CommandPaletteViewTest() {
        model.setItems(CommandPaletteItems::build(LauncherActivity{}, AppSettings::defaults(),
                                                  [](const QString&) { return true; }));
        model.onAction = [this](const LauncherAction& a) { chosen.push_back(a); };
        model.onClose = [this] { ++closes; };
        view.resize(620, 560);
        view.show();
        view.resetForShow();
    }
    // An action that is no hotkey gives an empty string, so a comparison fails instead of reading
    // through null.
    QString hotkeyOf(const LauncherAction& a) { return a.asHotkey() ? a.asHotkey()->rawValue() : QString(); }

    CommandPaletteModel model;
    // Declared after the model it is built on, so the model is constructed before it and destroyed
    // after it.
    CommandPaletteView view{model};
    std::vector<LauncherAction> chosen;
    int closes = 0;
};

TEST_F(CommandPaletteViewTest, SixSectionsInCategoryOrderFourColumnsAtFullWidth) {
    QStringList categories;
    for (const auto& g : view.grid()->groups()) categories << g.category;
    EXPECT_EQ(categories, QStringList({"Pins & Capture", "Video", "Screen Drawing", "Notes & Calendar",
                                       "Window Management", "App"}));
    EXPECT_EQ(CommandPaletteGrid::columnCount(view.grid()->width()), 4);
    // Tiles of one row share the height, also beside a blank shortcut line.
    const QRect welcome = view.grid()->tile("app.welcome")->geometry();
    const QRect settings = view.grid()->tile("app.settings")->geometry();
    // Settings and Welcome Tour are the first two App tiles and so neighbours in a row; one has a
    // shortcut, the other none.
    EXPECT_EQ(welcome.top(), settings.top());
    EXPECT_EQ(welcome.height(), settings.height());
    EXPECT_GE(welcome.height(), CommandPaletteTile::kMinimumHeight);
    EXPECT_EQ(view.grid()->tile("app.settings")->accessibleName(), "Settings, Ctrl+,");
    EXPECT_EQ(view.grid()->tile("app.welcome")->accessibleName(), "Welcome Tour, ");
}

TEST_F(CommandPaletteViewTest, TypingFiltersAndReturnRunsTheFirstMatch) {
    QTest::keyClicks(view.filterField(), "note");
    EXPECT_EQ(view.query(), "note");
    ASSERT_EQ(view.grid()->groups().size(), 1u);
    // Typing alone selects the first match, so Return needs no arrow key before it.
    EXPECT_EQ(view.selectedId(), "hotkey.notes");
    EXPECT_TRUE(view.grid()->tile("hotkey.notes")->isSelected());
    EXPECT_EQ(view.grid()->tile("hotkey.snip"), nullptr);
    QTest::keyClick(view.filterField(), Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(hotkeyOf(chosen.front()), "notes");

    // Nothing matches: Return does nothing.
    view.setQuery("zzz");
    EXPECT_TRUE(view.grid()->groups().empty());
    EXPECT_EQ(view.selectedId(), "");
    QTest::keyClick(view.filterField(), Qt::Key_Return);
    EXPECT_EQ(chosen.size(), 1u);
}

// notes comes before calendar in the catalogue but matches only through its category, so the title
// match is ranked first and selected.
TEST_F(CommandPaletteViewTest, TheBestMatchIsSelectedNotTheFirstInTheCatalogue) {
    QTest::keyClicks(view.filterField(), "calendar");
    EXPECT_EQ(view.selectedId(), "hotkey.calendar");
    QTest::keyClick(view.filterField(), Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(hotkeyOf(chosen.front()), "calendar");
}

TEST_F(CommandPaletteViewTest, ArrowsMoveOverEnabledTilesOnly) {
    EXPECT_EQ(view.selectedId(), "") << "no choice before a key";
    QTest::keyClick(view.filterField(), Qt::Key_Right);
    EXPECT_EQ(view.selectedId(), "hotkey.snip");
    // Four columns: snip, livePin, delayedSnip, scrollingSnip / repeatSnip,
    // pinClipboard, ocrRegion, closePin / closeAllPins, toggleClickThrough,
    // toggleAnnotation; without pins the last four are disabled.
    QTest::keyClick(view.filterField(), Qt::Key_Down);
    // Down keeps the column: from the first tile of row one to the first of row two.
    EXPECT_EQ(view.selectedId(), "hotkey.repeatSnip");
    QTest::keyClick(view.filterField(), Qt::Key_Down);
    EXPECT_EQ(view.selectedId(), "hotkey.openMedia") << "the disabled row is passed over";
    QTest::keyClick(view.filterField(), Qt::Key_Left);
    // Left goes back in reading order, across the section border, and skips the four disabled
    // tiles between openMedia and ocrRegion.
    EXPECT_EQ(view.selectedId(), "hotkey.ocrRegion");
    QTest::keyClick(view.filterField(), Qt::Key_Up);
    // ocrRegion is third in its row, and so is delayedSnip in the row above.
    EXPECT_EQ(view.selectedId(), "hotkey.delayedSnip") << "the same column";
    QTest::keyClick(view.filterField(), Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(hotkeyOf(chosen.front()), "delayedSnip");
}

// Without groups the grid shrinks to height 0, while the close button and the hints, whose
// shortcut texts come from the model, remain.
TEST_F(CommandPaletteViewTest, EmptyModelKeepsHeaderAndFooter) {
    model.setItems({});
    EXPECT_TRUE(view.grid()->groups().empty());
    EXPECT_EQ(view.grid()->height(), 0);
    EXPECT_TRUE(view.closeButton()->isVisible());
    EXPECT_EQ(view.launcherHint(), QStringLiteral("Ctrl+Alt+L opens \u00b7 Esc closes"));
    EXPECT_EQ(view.placementHint(), "Window resizing: hold Ctrl+Alt+X and move the pointer");
}

TEST_F(CommandPaletteViewTest, TheCloseControlCallsOnCloseOnce) {
    QTest::mouseClick(view.closeButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(CommandPaletteViewTest, ARefreshUpdatesTilesInPlace) {
    CommandPaletteTile* before = view.grid()->tile("hotkey.screenDraw");
    LauncherActivity drawing;
    drawing.isDrawing = true;
    model.setItems(
        CommandPaletteItems::build(drawing, AppSettings::defaults(), [](const QString&) { return true; }));
    // Tiles are paired with items by id, so the widget survives although its title changes from
    // Start to Exit Screen Drawing.
    EXPECT_EQ(view.grid()->tile("hotkey.screenDraw"), before);
    EXPECT_EQ(before->item().title, "Exit Screen Drawing");
    EXPECT_TRUE(before->isChecked());
}

// The tile is never shown here; hover is driven by handing it the enter and leave events directly,
// and look is read after each change.
TEST(CommandPaletteTileTest, ActiveLookIgnoresHoverAndInactiveChangesOnlyOnHover) {
    CommandPaletteTile tile;
    CommandPaletteItem i = item("hotkey.notes", "Notes & Calendar");
    const QColor group = TolvaTheme::notes();
    tile.setItem(i);
    const auto rest = tile.look();
    EXPECT_FALSE(rest.checkMark);
    EXPECT_DOUBLE_EQ(rest.strokeWidth, 1);
    EXPECT_NEAR(rest.stroke.alphaF(), 0.16, 0.01);
    // rgb leaves out the alpha, so this compares the colour alone and the line above its strength.
    EXPECT_EQ(rest.stroke.rgb(), group.rgb());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&tile, &enter);
    ASSERT_TRUE(tile.isHovering());
    const auto hover = tile.look();
    EXPECT_NEAR(hover.fill.alphaF(), 0.10, 0.01);
    EXPECT_NEAR(hover.stroke.alphaF(), 0.38, 0.01);

    i.isActive = true;
    tile.setItem(i);
    // The order matters: the enter event sent above still holds, so the first pass checks an
    // active tile under hover and the second, after the leave event, one without. Both must look
    // the same.
    for (bool hovering : {true, false}) {
        if (!hovering) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&tile, &leave);
        }
        const auto active = tile.look();
        EXPECT_TRUE(active.checkMark);
        EXPECT_DOUBLE_EQ(active.strokeWidth, 1.5);
        EXPECT_NEAR(active.fill.alphaF(), 0.18, 0.01);
        EXPECT_NEAR(active.stroke.alphaF(), 1.0, 0.01);
    }

    // The item is still active here. Disabling it fades the look and disables the widget itself,
    // so it no longer reacts to mouse clicks.
    i.isEnabled = false;
    tile.setItem(i);
    EXPECT_DOUBLE_EQ(tile.look().opacity, 0.52);
    EXPECT_FALSE(tile.isEnabled());
}

}  // namespace
}  // namespace tolva
