/*
 * Builds the action wheel without showing a window and checks where its parts sit, how an item is
 * styled, what the centre disc says, how little is restyled when the highlight moves, and when the
 * pointer line is painted. The menu tests take their items from one list builder and refer to them
 * by index. The highlight is set directly with setHighlighted, with no pointer events. Results are
 * read from geometry and style getters, except for the line, which is found by rendering into an
 * image.
 */
#include <cmath>

#include <gtest/gtest.h>
#include <QImage>

#include "radial/radial_center_view.h"
#include "radial/radial_item_view.h"
#include "radial/radial_menu_view.h"
#include "support/tolva_theme.h"

namespace tolva {
namespace {

// QColor keeps alpha as a 16-bit integer and == compares the stored values, so an expected colour
// has to go through setAlphaF as well. The parameter is a copy, so the caller's colour keeps its
// own alpha.
QColor alpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

// Keeps the order of allCases, which gives the indexes their meaning in the tests below. Item 0 is
// the only one with a shortcut and item 7, closePin, the only disabled one; a new action placed
// before them shifts these indexes.
std::vector<RadialItem> sixteenItems() {
    std::vector<RadialItem> items;
    for (HotkeyAction a : HotkeyAction::allCases()) {
        if (!a.appearsInRadialMenu()) continue;
        items.push_back(RadialItem{a, a.title(), a.symbolName(), QString(), a != HotkeyAction::closePin});
    }
    items[0].shortcut = QStringLiteral("Ctrl+Alt+S");
    return items;
}

TEST(RadialMenuViewTest, ItemsSitOnTheRingAroundTheCentreWithItemZeroOnTop) {
    // The centre is 300 from the bottom of a 1000 x 800 view: 500 from its top.
    RadialMenuView view(QSize(1000, 800), sixteenItems(), Point{400, 300}, 200);
    EXPECT_EQ(view.centerView()->geometry(), QRect(326, 426, 148, 148));
    ASSERT_EQ(view.itemViews().size(), 16u);
    // Geometry gives top-left corners, half a box away from the point on the ring. Item 0 is
    // centred at (400, 500 - 200), so its 38-pixel box starts at (400 - 19, 300 - 19) = (381,
    // 281). Sixteen items are 22.5 degrees apart, so four steps make a quarter turn.
    EXPECT_EQ(view.itemViews()[0]->geometry(), QRect(381, 281, 38, 38));   // above
    EXPECT_EQ(view.itemViews()[4]->geometry(), QRect(581, 481, 38, 38));   // right
    EXPECT_EQ(view.itemViews()[8]->geometry(), QRect(381, 681, 38, 38));   // below
    EXPECT_EQ(view.itemViews()[12]->geometry(), QRect(181, 481, 38, 38));  // left
    EXPECT_EQ(view.accessibleName(), QStringLiteral("Action wheel"));
}

TEST(RadialMenuViewTest, AnItemLooksByItsStateAndADisabledOneNeverLightsUp) {
    const QColor pins = TolvaTheme::pinsNS();
    struct Case {
        bool enabled, highlighted;
        QColor fill, border, tint;
        double glow;
    };
    // Both disabled rows expect the same look: highlighting a disabled item must change neither
    // its colours nor its glow.
    for (const Case& c :
         {Case{true, true, pins, alpha(Qt::white, 0.55), Qt::white, 0.45},
          Case{true, false, alpha(pins, 0.18), alpha(pins, 0.40), alpha(Qt::white, 0.95), 0},
          Case{false, true, alpha(Qt::white, 0.035), alpha(Qt::white, 0.07), alpha(Qt::white, 0.28), 0},
          Case{false, false, alpha(Qt::white, 0.035), alpha(Qt::white, 0.07), alpha(Qt::white, 0.28), 0}}) {
        RadialItemView view(RadialItem{HotkeyAction::snip, QStringLiteral("Snip and Pin"),
                                       QStringLiteral("viewfinder"), QString(), c.enabled});
        view.setHighlighted(c.highlighted);
        EXPECT_EQ(view.fillColor(), c.fill) << c.enabled << c.highlighted;
        EXPECT_EQ(view.borderColor(), c.border) << c.enabled << c.highlighted;
        EXPECT_EQ(view.symbolTint(), c.tint) << c.enabled << c.highlighted;
        EXPECT_DOUBLE_EQ(view.glowOpacity(), c.glow);
    }
    // Each category has its accent.
    EXPECT_EQ((RadialItem{HotkeyAction::hideMedia, {}, {}, {}, true}).accent(), TolvaTheme::videoNS());
    EXPECT_EQ((RadialItem{HotkeyAction::screenDraw, {}, {}, {}, true}).accent(), TolvaTheme::drawNS());
    EXPECT_EQ((RadialItem{HotkeyAction::calendar, {}, {}, {}, true}).accent(), TolvaTheme::notesNS());
}

TEST(RadialMenuViewTest, TheCentreNamesTheHighlightedItemOrAsksToPoint) {
    RadialMenuView view(QSize(1000, 800), sixteenItems(), Point{500, 400}, 200);
    const RadialCenterView& centre = *view.centerView();
    const QColor pins = TolvaTheme::pinsNS();
    const QColor notes = TolvaTheme::notesNS();
    struct Case {
        std::optional<int> index;
        QString symbol, title, subtitle;
        QColor subtitleColor, tint, border;
    };
    // The subtitle shows the shortcut if the item has one, "Release to run" if not, and
    // "Unavailable" for a disabled item, which also loses its accent on tint and border. Index 16
    // is one past the last item and must give the same text and colours as no highlight.
    for (const Case& c : {
             Case{std::nullopt, "hand.point.up.left", "Point at an action", "Release Ctrl+Alt to run",
                  alpha(Qt::white, 0.65), alpha(Qt::white, 0.85), alpha(Qt::white, 0.12)},
             Case{0, "viewfinder", "Snip and Pin", "Ctrl+Alt+S", alpha(pins, 0.95), pins, alpha(pins, 0.55)},
             Case{15, "calendar", "Mini Calendar", "Release to run", alpha(Qt::white, 0.65), notes,
                  alpha(notes, 0.55)},
             Case{7, "xmark.rectangle", "Close Focused Pin", "Unavailable",
                  alpha(QColor::fromRgbF(1.0f, 0.584f, 0.0f), 0.8), alpha(Qt::white, 0.35),
                  alpha(Qt::white, 0.12)},
             Case{16, "hand.point.up.left", "Point at an action", "Release Ctrl+Alt to run",
                  alpha(Qt::white, 0.65), alpha(Qt::white, 0.85), alpha(Qt::white, 0.12)},
         }) {
        // One view runs through the cases in order, so a colour or text left over from the
        // previous highlight would fail the next case.
        view.setHighlighted(c.index);
        const std::string at = c.index ? std::to_string(*c.index) : "none";
        EXPECT_EQ(centre.symbolName(), c.symbol) << at;
        EXPECT_EQ(centre.title(), c.title) << at;
        EXPECT_EQ(centre.subtitle(), c.subtitle) << at;
        EXPECT_EQ(centre.subtitleColor(), c.subtitleColor) << at;
        EXPECT_EQ(centre.symbolTint(), c.tint) << at;
        EXPECT_EQ(centre.discBorder(), c.border) << at;
    }
    // Both symbols exist in our set.
    view.setHighlighted(std::nullopt);
    EXPECT_EQ(centre.discFill(), alpha(Qt::black, 0.62));
}

TEST(RadialMenuViewTest, MovingTheHighlightRestylesOnlyTheTwoItemsThatChange) {
    RadialMenuView view(QSize(1000, 800), sixteenItems(), Point{500, 400}, 200);
    view.setHighlighted(3);
    // The counts are taken after item 3 is lit, so updates from construction and the first
    // highlight drop out of the differences below.
    std::vector<int> before;
    for (RadialItemView* v : view.itemViews()) before.push_back(v->appearanceUpdates());
    view.setHighlighted(4);
    view.setHighlighted(4);
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Item 3 goes dark and item 4 lights up, one update for each. The second setHighlighted(4)
        // must add none, or item 4 would show 2.
        const int expected = (i == 3 || i == 4) ? 1 : 0;
        EXPECT_EQ(view.itemViews()[i]->appearanceUpdates() - before[i], expected) << i;
    }
    EXPECT_TRUE(view.itemViews()[4]->isHighlighted());
    EXPECT_FALSE(view.itemViews()[3]->isHighlighted());
}

TEST(RadialMenuViewTest, ThePointerLineShowsOnlyWithAHighlight) {
    RadialMenuView view(QSize(600, 600), sixteenItems(), Point{300, 300}, 200);
    // A point on the line to item 4 (to the right), between the centre disc and the item.
    const QPoint onLine(300 + 130, 300);
    // The sampled point is 130 from the centre: past the disc, whose radius is 148 / 2 = 74, and
    // short of item 4, whose box begins at 200 - 19 = 181.
    const auto render = [&] {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        view.render(&image);
        return image.pixelColor(onLine);
    };
    const QColor without = render();
    view.setHighlighted(4);
    const QColor with = render();
    EXPECT_GT(with.red(), without.red() + 40) << "the line in the pins accent";
}

}  // namespace
}  // namespace tolva
