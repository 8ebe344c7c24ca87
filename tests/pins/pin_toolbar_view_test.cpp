/*
 * Checks the pin's toolbar on three levels: the layout plan, computed from a width and the
 * toolbar's state; the buttons and menus that show that state; and the commands sent to the
 * delegate. State goes in through setters such as setAnnotating() and setLive(), and decides which
 * items a plan may hold. Items that do not fit leave in rank order, and the overflow menu still
 * lists their commands. Menu entries carry integer tags, which menuAction() turns back into
 * actions. The toolbar is not shown in a window here, so visibility is asked for relative to it.
 */
#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>
#include <QMenu>

#include "common/pin_closure_button.h"
#include "pins/pin_toolbar_delegate.h"
#include "pins/pin_toolbar_view.h"
#include "support/tolva_theme.h"

namespace tolva {
namespace {

using ID = PinToolbarView::ItemID;
using Kind = PinToolbarAction::Kind;

// The content view gives the toolbar the pin's width less 8 pt on each side.
constexpr double kSideInsets = 16;

// Lets a table row give just what differs from the plain bar: {true} is annotating, and {false,
// true, true} is live with unsaved changes.
struct ToolbarState {
    bool annotating = false;
    bool live = false;
    bool unsaved = false;
};

void apply(PinToolbarView& toolbar, ToolbarState s) {
    toolbar.setAnnotating(s.annotating);
    // The second argument says whether updates are paused, so a live bar in the layout tests is a
    // running one.
    toolbar.setLive(s.live, false);
    toolbar.setHasUnsaved(s.unsaved);
}

// Keeps the plan's order, which the tests compare: left to right and row by row, with close at the
// end although it sits in the first row.
std::vector<ID> ids(const PinToolbarView::LayoutPlan& plan) {
    std::vector<ID> out;
    for (const auto& p : plan.placements) out.push_back(p.id);
    return out;
}

bool has(const PinToolbarView::LayoutPlan& plan, ID id) {
    return std::ranges::any_of(plan.placements, [id](const auto& p) { return p.id == id; });
}

struct RowCase {
    const char* name;
    ToolbarState state;
    double pinWidth;
    int rows;
    bool overflow;
};

// The widths where the bar changes its shape.
TEST(PinToolbarLayoutPlanTest, RowsAndOverflowAtTheThresholdWidths) {
    // Buttons are 24 wide and the percentage 44, with 2 between them and 6 at the sides. At 410
    // the bar is 394 wide: 13 items take 44 + 12 x 24 + 12 x 2 = 356 and end at 362, and close
    // stands at 394 - 6 - 24 = 364, exactly one gap further on. One point less and they no longer
    // fit. Annotating adds five buttons of 24 + 2, so its limit is 410 + 130 = 540.
    const RowCase cases[] = {
        {"plain, one row from 410", {}, 410, 1, false},
        {"plain, two rows at 409", {}, 409, 2, false},
        {"annotating, one row at 540", {true}, 540, 1, false},
        {"annotating, two rows at 539", {true}, 539, 2, false},
        {"plain, no overflow at 234", {}, 234, 2, false},
        {"plain, overflow below 234", {}, 233, 2, true},
        {"annotating, no overflow at 306", {true}, 306, 2, false},
        {"annotating, overflow below 306", {true}, 305, 2, true},
    };
    PinToolbarView toolbar;
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        apply(toolbar, c.state);
        const auto plan = toolbar.layoutPlan(c.pinWidth - kSideInsets);
        EXPECT_EQ(plan.rows, c.rows);
        EXPECT_EQ(plan.showsOverflow, c.overflow);
        EXPECT_EQ(has(plan, ID::overflow), c.overflow);
    }
}

TEST(PinToolbarLayoutPlanTest, PlainBarFitsThirteenItemsAndCloseOnOneRow) {
    PinToolbarView toolbar;
    const auto plan = toolbar.layoutPlan(410 - kSideInsets);
    const std::vector<ID> expected{ID::zoomOut, ID::zoomPercent, ID::zoomIn,       ID::fit,  ID::annotate,
                                   ID::move,    ID::undo,        ID::redo,         ID::ocr,  ID::copyImage,
                                   ID::save,    ID::opacity,     ID::clickThrough, ID::close};
    EXPECT_EQ(ids(plan), expected);
    // A y of 5 is the first row; the second would be at 5 + 24 + 2 = 31.
    for (const auto& p : plan.placements) EXPECT_EQ(p.frame.y(), 5);
}

TEST(PinToolbarLayoutPlanTest, AnnotatingNarrowBarDropsOpacityAndClickThroughAndEndsWithOverflow) {
    PinToolbarView toolbar;
    apply(toolbar, {true});
    // The bar is just one point too narrow, yet two items go: the overflow button needs a place of
    // its own, so dropping one would not be enough.
    const auto plan = toolbar.layoutPlan(305 - kSideInsets);
    EXPECT_FALSE(has(plan, ID::opacity));
    EXPECT_FALSE(has(plan, ID::clickThrough));
    EXPECT_TRUE(has(plan, ID::ocr));
    // The overflow button ends the second row; close comes after it.
    ASSERT_GE(plan.placements.size(), 2u);
    const auto& last = plan.placements[plan.placements.size() - 2];
    EXPECT_EQ(last.id, ID::overflow);
    EXPECT_EQ(last.frame.y(), 31);
    EXPECT_EQ(plan.placements.back().id, ID::close);
}

TEST(PinToolbarLayoutPlanTest, ExactFramesOfNarrowBars) {
    using P = PinToolbarView::Placement;
    struct Case {
        const char* name;
        double toolbarWidth;
        int rows;
        std::vector<P> placements;
    };
    // In a 144 wide bar close stands at 144 - 30 = 114, so a row may run to 112. zoomIn ends at
    // 102 and one more button would end at 128, so annotate starts the second row. 108 is the
    // least for the core items: 6 + 44 + 2 + 24 = 76, with close at 78. At 107 close would be at
    // 77, too near, and the others are dropped. Width 1 would put close at -29, and it is held at
    // 6.
    const Case cases[] = {
        {"pin 160",
         144,
         2,
         {{ID::zoomOut, {6, 5, 24, 24}},
          {ID::zoomPercent, {32, 5, 44, 24}},
          {ID::zoomIn, {78, 5, 24, 24}},
          {ID::annotate, {6, 31, 24, 24}},
          {ID::copyImage, {32, 31, 24, 24}},
          {ID::save, {58, 31, 24, 24}},
          {ID::overflow, {84, 31, 24, 24}},
          {ID::close, {114, 5, 24, 24}}}},
        {"toolbar 108: only the core items and overflow",
         108,
         2,
         {{ID::zoomPercent, {6, 5, 44, 24}},
          {ID::annotate, {52, 5, 24, 24}},
          {ID::save, {6, 31, 24, 24}},
          {ID::overflow, {32, 31, 24, 24}},
          {ID::close, {78, 5, 24, 24}}}},
        {"toolbar 107: only close", 107, 1, {{ID::close, {77, 5, 24, 24}}}},
        {"toolbar 1: close keeps its left margin", 1, 1, {{ID::close, {6, 5, 24, 24}}}},
    };
    PinToolbarView toolbar;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = toolbar.layoutPlan(c.toolbarWidth);
        EXPECT_EQ(plan.placements, c.placements);
        EXPECT_EQ(plan.rows, c.rows);
        // This holds for the bars with close alone too: the flag says that commands are left out,
        // not that the overflow button is there.
        EXPECT_TRUE(plan.showsOverflow);
    }
}

TEST(PinToolbarLayoutPlanTest, LiveFollowsFitAndTheDotFollowsMove) {
    PinToolbarView toolbar;
    apply(toolbar, {false, true, true});
    const auto order = ids(toolbar.layoutPlan(1000));
    const std::vector<ID> expected{ID::zoomOut, ID::zoomPercent, ID::zoomIn,       ID::fit,
                                   ID::live,    ID::annotate,    ID::move,         ID::unsavedDot,
                                   ID::undo,    ID::redo,        ID::ocr,          ID::copyImage,
                                   ID::save,    ID::opacity,     ID::clickThrough, ID::close};
    EXPECT_EQ(order, expected);
    const auto plan = toolbar.layoutPlan(1000);
    const auto dot =
        std::ranges::find_if(plan.placements, [](const auto& p) { return p.id == ID::unsavedDot; });
    EXPECT_EQ(dot->frame.width(), 8);
}

// Shrinking a full bar one point at a time, the items leave in rank order
// (two at once where the overflow button first takes its place) and the core
// items never do.
TEST(PinToolbarLayoutPlanTest, ItemsLeaveInRankOrderAsTheBarShrinks) {
    PinToolbarView toolbar;
    apply(toolbar, {true, true, true});
    std::vector<ID> leaving;
    std::set<ID> shown;
    for (const auto& p : toolbar.layoutPlan(2000).placements) shown.insert(p.id);
    // Compares the plan at this width with the one before. Larger steps could let several items go
    // at once and hide their order. An item that came back and left again would be listed twice
    // and fail the comparison.
    for (double w = 2000; w >= 108; --w) {
        std::set<ID> now;
        for (const auto& p : toolbar.layoutPlan(w).placements) now.insert(p.id);
        std::vector<const PinToolbarView::Item*> gone;
        for (const auto& item : toolbar.items())
            if (shown.count(item.id) && !now.count(item.id)) gone.push_back(&item);
        // Items that leave at the same width are sorted by rank, the higher rank first. The stable
        // sort keeps the toolbar's own order where ranks are equal.
        std::ranges::stable_sort(gone, std::greater<>(), &PinToolbarView::Item::overflowRank);
        for (const auto* item : gone) leaving.push_back(item->id);
        shown = now;
    }
    const std::vector<ID> expected{
        ID::opacity, ID::clickThrough, ID::ocr,  ID::fit,  ID::palette,   ID::width,  ID::text,    ID::eraser,
        ID::pen,     ID::move,         ID::redo, ID::undo, ID::copyImage, ID::zoomIn, ID::zoomOut, ID::live};
    EXPECT_EQ(leaving, expected);
    // The dot, last to go, still fits beside the core items at 108 pt.
    EXPECT_EQ(shown, (std::set<ID>{ID::zoomPercent, ID::annotate, ID::unsavedDot, ID::save, ID::close,
                                   ID::overflow}));
    // One point narrower, the core items go together instead of one by one.
    EXPECT_EQ(ids(toolbar.layoutPlan(107)), std::vector<ID>{ID::close});
}

TEST(PinToolbarLayoutPlanTest, HeightFollowsRows) {
    // 5 above and 5 below a 24 high button make 34, and a second row adds 2 + 24, which gives 60.
    EXPECT_EQ(PinToolbarView::heightForRows(1), 34);
    EXPECT_EQ(PinToolbarView::heightForRows(2), 60);
}

// The views follow the plan: hidden items stay hidden, the overflow button
// shows only with overflow.
TEST(PinToolbarViewTest, LayoutShowsExactlyThePlannedItems) {
    PinToolbarView toolbar;
    toolbar.resize(144, 60);
    toolbar.layoutItems();
    const auto plan = toolbar.layoutPlan(144);
    for (const auto& item : toolbar.items()) {
        const bool planned = has(plan, item.id);
        // isVisibleTo() asks whether the item would show if the toolbar did. isVisible() would be
        // false throughout, because the toolbar itself is not shown.
        EXPECT_EQ(item.view->isVisibleTo(&toolbar), planned) << int(item.id);
    }
    EXPECT_TRUE(toolbar.overflowButton()->isVisibleTo(&toolbar));
    EXPECT_EQ(toolbar.overflowButton()->geometry(), QRect(84, 31, 24, 24));

    toolbar.resize(600, 34);
    toolbar.layoutItems();
    EXPECT_FALSE(toolbar.overflowButton()->isVisibleTo(&toolbar));
    EXPECT_TRUE(toolbar.button(ID::opacity)->isVisibleTo(&toolbar));
    EXPECT_FALSE(toolbar.button(ID::pen)->isVisibleTo(&toolbar));
    toolbar.setAnnotating(true);
    // There is no layoutItems() call in between: setAnnotating() has to lay the items out again by
    // itself, at the width the bar already has.
    EXPECT_TRUE(toolbar.button(ID::pen)->isVisibleTo(&toolbar));
}

// The bar is opaque: drawn over a black and over a white image, its
// background comes out the same, so nothing of the image shows through.
TEST(PinToolbarViewTest, TheBarHidesTheImageUnderIt) {
    PinToolbarView toolbar;
    toolbar.resize(600, 34);
    toolbar.layoutItems();
    // Leaves out DrawWindowBackground, which render() uses by default, so the fill colour still
    // shows wherever the bar paints nothing or paints with some transparency.
    const auto over = [&](QColor image) {
        QImage under(toolbar.size(), QImage::Format_ARGB32_Premultiplied);
        under.fill(image);
        toolbar.render(&under, QPoint(), QRegion(), QWidget::DrawChildren);
        return under;
    };
    const QImage black = over(Qt::black), white = over(Qt::white);
    // Inside the rounded corners, off the buttons and the hairline.
    for (const QPoint at : {QPoint(12, 1), QPoint(toolbar.width() - 12, toolbar.height() - 2)}) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        EXPECT_EQ(black.pixelColor(at).name(), white.pixelColor(at).name());
        EXPECT_GT(qGray(black.pixel(at)), 200) << "the light plate";
    }
}

class RecordingToolbarDelegate : public PinToolbarDelegate {
public:
    // Copies of the actions in the order they came. Tests clear it between commands, so its size
    // tells how many a single click sent.
    std::vector<PinToolbarAction> actions;
    void toolbarDidPerform(PinToolbarView*, const PinToolbarAction& action) override {
        actions.push_back(action);
    }
};

// What a menu shows: "-" for a separator, "[x] " before a marked item, "(off) "
// before a disabled one, "> " before a submenu.
std::vector<QString> describe(const QMenu& menu) {
    std::vector<QString> out;
    for (const QAction* a : menu.actions()) {
        if (a->isSeparator()) {
            out.push_back(QStringLiteral("-"));
            continue;
        }
        QString s;
        // The marks add up in this order, so a disabled entry with a submenu would read "> (off) "
        // before its text.
        if (a->menu()) s += QStringLiteral("> ");
        if (a->isChecked()) s += QStringLiteral("[x] ");
        if (!a->isEnabled()) s += QStringLiteral("(off) ");
        out.push_back(s + a->text());
    }
    return out;
}

std::vector<QString> strings(std::initializer_list<const char*> list) {
    std::vector<QString> out;
    for (const char* s : list) out.push_back(QString::fromUtf8(s));
    return out;
}

// Matches the whole text and does not look into submenus, so an entry of a submenu has to be
// searched for in that submenu.
QAction* findAction(const QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions())
        if (a->text() == text) return a;
    return nullptr;
}

TEST(PinToolbarMenuTest, OverflowMenuListsEveryCommandForTheState) {
    struct Case {
        const char* name;
        std::function<void(PinToolbarView&)> setUp;
        std::vector<QString> expected;
    };
    // Undo and redo stay in the menu when there is nothing to undo, but switched off. The tools,
    // colour and width are listed just while annotating, and the live entry just for a live pin.
    // Fit to pin is marked until setZoom() is given false for fit.
    const Case cases[] = {
        {"plain pin, nothing to undo", [](PinToolbarView&) {},
         strings({"[x] Fit to pin", "Actual size", "-", "Annotate", "-", "(off) Undo", "(off) Redo", "-",
                  "Copy image", "Copy text (OCR)", "Save as PNG", "> Opacity", "Click-through", "-",
                  "Close pin"})},
        {"annotating with the pen, zoomed, undo possible, click-through",
         [](PinToolbarView& t) {
             t.setAnnotating(true);
             t.setCurrentTool(PinTool::pen);
             t.setZoom(150, false);
             t.setHistory(true, false);
             t.setClickThrough(true);
         },
         strings({"Fit to pin",
                  "Actual size",
                  "-",
                  "[x] Annotate",
                  "[x] Pen",
                  "Eraser",
                  "Text",
                  "> Color",
                  "> Line width",
                  "-",
                  "Undo",
                  "(off) Redo",
                  "-",
                  "Copy image",
                  "Copy text (OCR)",
                  "Save as PNG",
                  "> Opacity",
                  "[x] Click-through",
                  "-",
                  "Close pin"})},
        {"running live pin", [](PinToolbarView& t) { t.setLive(true, false); },
         strings({"[x] Fit to pin", "Actual size", "-", "Annotate", "-", "(off) Undo", "(off) Redo", "-",
                  "Copy image", "Copy text (OCR)", "Save as PNG", "> Opacity", "Click-through",
                  "[x] Pause Live Updates", "-", "Close pin"})},
        {"paused live pin without text recognition",
         [](PinToolbarView& t) {
             // Paused updates turn the marked Pause entry into an unmarked Resume entry, so the
             // mark stands for running.
             t.setLive(true, true);
             t.setCopyTextEnabled(false);
         },
         strings({"[x] Fit to pin", "Actual size", "-", "Annotate", "-", "(off) Undo", "(off) Redo", "-",
                  "Copy image", "(off) Copy text (OCR)", "Save as PNG", "> Opacity", "Click-through",
                  "Resume Live Updates", "-", "Close pin"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PinToolbarView toolbar;
        c.setUp(toolbar);
        const auto menu = toolbar.makeOverflowMenu();
        EXPECT_EQ(menu->title(), QStringLiteral("Pin controls"));
        EXPECT_EQ(describe(*menu), c.expected);
    }
}

TEST(PinToolbarMenuTest, ColorWidthAndOpacityMenusMarkTheCurrentValue) {
    PinToolbarView toolbar;
    toolbar.setCurrentColor(AnnotationColor::Blue);
    toolbar.setCurrentWidthIndex(0);
    toolbar.setCurrentOpacity(0.6);

    const auto palette = toolbar.makePaletteMenu();
    EXPECT_EQ(palette->title(), QStringLiteral("Color"));
    EXPECT_EQ(describe(*palette),
              strings({"Red", "Orange", "Yellow", "Green", "[x] Blue", "Purple", "Black", "White"}));
    // A tag is the colour's place in the menu plus 100, and menuAction() reads it back as a
    // colour. If the two orders differed, a click would choose another colour than the one named.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(palette->actions()[i]->data().toInt(), 100 + i);
        EXPECT_FALSE(palette->actions()[i]->icon().isNull());
    }

    const auto width = toolbar.makeWidthMenu();
    EXPECT_EQ(width->title(), QStringLiteral("Line width"));
    EXPECT_EQ(describe(*width), strings({"[x] Thin", "Medium", "Thick"}));

    const auto opacity = toolbar.makeOpacityMenu();
    EXPECT_EQ(opacity->title(), QStringLiteral("Opacity"));
    EXPECT_EQ(describe(*opacity), strings({"100%", "90%", "80%", "[x] 60%", "40%"}));
    std::vector<int> tags;
    for (const QAction* a : opacity->actions()) tags.push_back(a->data().toInt());
    // The tag is 300 plus the percentage, so 60% is 360.
    EXPECT_EQ(tags, (std::vector<int>{400, 390, 380, 360, 340}));
    EXPECT_EQ(toolbar.button(ID::opacity)->toolTip(), QStringLiteral("Opacity: 60%"));
}

TEST(PinToolbarMenuTest, ValuesOutsideTheMenusMarkNothing) {
    PinToolbarView toolbar;
    // An opacity without an entry marks nothing, yet its tooltip tells the real value, 55%. A
    // width index without an entry is treated differently: its tooltip falls back to Medium.
    toolbar.setCurrentOpacity(0.55);
    toolbar.setCurrentWidthIndex(5);
    toolbar.setCurrentColor(AnnotationColor{0.5, 0.5, 0.5, 1});
    EXPECT_EQ(describe(*toolbar.makeOpacityMenu()), strings({"100%", "90%", "80%", "60%", "40%"}));
    EXPECT_EQ(toolbar.button(ID::opacity)->toolTip(), QStringLiteral("Opacity: 55%"));
    EXPECT_EQ(describe(*toolbar.makeWidthMenu()), strings({"Thin", "Medium", "Thick"}));
    EXPECT_EQ(toolbar.button(ID::width)->toolTip(), QStringLiteral("Line width: Medium"));
    const auto palette = toolbar.makePaletteMenu();
    for (const QAction* a : palette->actions()) EXPECT_FALSE(a->isChecked());
}

TEST(PinToolbarMenuTest, TagsMapToTheirCommands) {
    using A = PinToolbarAction;
    // There are four ranges: 1 to 14 for plain commands, then 100 plus the colour's place, 200
    // plus the width's index and 300 plus the opacity in percent, so 340 is 0.4. The table takes
    // both ends of the colours and of the widths.
    const std::pair<int, A> cases[] = {
        {1, A::of(Kind::zoomFit)},
        {2, A::of(Kind::zoomActual)},
        {3, A::of(Kind::toggleAnnotate)},
        {4, A::selectTool(PinTool::pen)},
        {5, A::selectTool(PinTool::eraser)},
        {6, A::selectTool(PinTool::text)},
        {7, A::of(Kind::undo)},
        {8, A::of(Kind::redo)},
        {9, A::of(Kind::copyText)},
        {10, A::of(Kind::copyImage)},
        {11, A::of(Kind::save)},
        {12, A::of(Kind::toggleClickThrough)},
        {13, A::of(Kind::toggleLive)},
        {14, A::of(Kind::close)},
        {100, A::selectColor(AnnotationColor::Red)},
        {107, A::selectColor(AnnotationColor::White)},
        {200, A::selectWidth(0)},
        {202, A::selectWidth(2)},
        {340, A::setOpacity(0.4)},
        {400, A::setOpacity(1.0)},
    };
    PinToolbarView toolbar;
    RecordingToolbarDelegate delegate;
    toolbar.setDelegate(&delegate);
    for (const auto& [tag, action] : cases) {
        SCOPED_TRACE(tag);
        delegate.actions.clear();
        toolbar.menuAction(tag);
        // An ASSERT, because the next line would read past the end of an empty vector.
        ASSERT_EQ(delegate.actions.size(), 1u);
        EXPECT_EQ(delegate.actions[0], action);
    }
    // Unknown tags and colours beyond the palette do nothing.
    delegate.actions.clear();
    // These lie next to the ranges in use: 15 follows the commands, 99 and 108 enclose the
    // colours, and 199 comes before the widths.
    for (int tag : {0, 15, 99, 108, 199}) toolbar.menuAction(tag);
    EXPECT_TRUE(delegate.actions.empty());
}

TEST(PinToolbarMenuTest, ChoosingAnItemOfASubmenuSendsOneCommand) {
    PinToolbarView toolbar;
    RecordingToolbarDelegate delegate;
    toolbar.setDelegate(&delegate);
    // The menu has a Color entry just while annotating, so without this the search below would
    // find nothing.
    toolbar.setAnnotating(true);
    const auto menu = toolbar.makeOverflowMenu();
    QMenu* palette = findAction(*menu, QStringLiteral("Color"))->menu();
    ASSERT_NE(palette, nullptr);
    findAction(*palette, QStringLiteral("Green"))->trigger();
    // If the overflow menu and the submenu both handled the choice, two commands would arrive
    // here.
    ASSERT_EQ(delegate.actions.size(), 1u);
    EXPECT_EQ(delegate.actions[0], PinToolbarAction::selectColor(AnnotationColor::Green));
}

TEST(PinToolbarViewTest, ButtonsSendTheirCommands) {
    using A = PinToolbarAction;
    // Some of these buttons, such as live and the drawing tools, are hidden in the default state,
    // and invoke() has to work on them all the same. The percentage sends zoomActual, and move
    // chooses the select tool. Palette, width and opacity are not in the table: their commands are
    // checked through the menu tags.
    const std::pair<ID, A> cases[] = {
        {ID::zoomOut, A::of(Kind::zoomOut)},
        {ID::zoomPercent, A::of(Kind::zoomActual)},
        {ID::zoomIn, A::of(Kind::zoomIn)},
        {ID::fit, A::of(Kind::zoomFit)},
        {ID::live, A::of(Kind::toggleLive)},
        {ID::annotate, A::of(Kind::toggleAnnotate)},
        {ID::move, A::selectTool(PinTool::select)},
        {ID::pen, A::selectTool(PinTool::pen)},
        {ID::eraser, A::selectTool(PinTool::eraser)},
        {ID::text, A::selectTool(PinTool::text)},
        {ID::undo, A::of(Kind::undo)},
        {ID::redo, A::of(Kind::redo)},
        {ID::ocr, A::of(Kind::copyText)},
        {ID::copyImage, A::of(Kind::copyImage)},
        {ID::save, A::of(Kind::save)},
        {ID::clickThrough, A::of(Kind::toggleClickThrough)},
        {ID::close, A::of(Kind::close)},
    };
    PinToolbarView toolbar;
    RecordingToolbarDelegate delegate;
    toolbar.setDelegate(&delegate);
    for (const auto& [id, action] : cases) {
        SCOPED_TRACE(int(id));
        delegate.actions.clear();
        toolbar.button(id)->invoke();
        ASSERT_EQ(delegate.actions.size(), 1u);
        EXPECT_EQ(delegate.actions[0], action);
    }

    // Without a delegate nothing is sent anywhere.
    toolbar.setDelegate(nullptr);
    delegate.actions.clear();
    for (const auto& [id, action] : cases) toolbar.button(id)->invoke();
    // The tags cover the commands, colours, widths and opacities, so a use of the null delegate in
    // one of these ranges would show up.
    for (int tag : {1, 14, 100, 200, 400}) toolbar.menuAction(tag);
    EXPECT_TRUE(delegate.actions.empty());
}

TEST(PinToolbarViewTest, ZoomLiveAndHistoryShowOnTheButtons) {
    PinToolbarView toolbar;
    // The zoom is given in percent, not as a scale, and false says that the pin is not in fit
    // mode.
    toolbar.setZoom(250, false);
    const auto* percent = toolbar.button(ID::zoomPercent);
    EXPECT_EQ(percent->text(), QStringLiteral("250%"));
    EXPECT_EQ(percent->toolTip(), QStringLiteral("Zoom 250%, click for 100%"));
    EXPECT_EQ(percent->accessibleName(), QStringLiteral("Zoom 250 percent"));
    EXPECT_FALSE(toolbar.isFit());

    auto* live = toolbar.button(ID::live);
    toolbar.setLive(true, true);
    // The symbol stands for what a click will do, not for the present state: paused updates show
    // play, running ones show pause.
    EXPECT_EQ(live->symbol(), QStringLiteral("play.fill"));
    EXPECT_EQ(live->toolTip(), QStringLiteral("Resume live updates"));
    toolbar.setLive(true, false);
    EXPECT_EQ(live->symbol(), QStringLiteral("pause.fill"));
    EXPECT_EQ(live->accessibleName(), QStringLiteral("Pause live updates"));
    // The same values again change nothing.
    live->setLabel(QStringLiteral("untouched"));
    toolbar.setLive(true, false);
    // The text survives because setLive() returns to the label just when a value changes; a
    // refresh would have written the live text over it.
    EXPECT_EQ(live->toolTip(), QStringLiteral("untouched"));

    EXPECT_FALSE(toolbar.button(ID::undo)->isEnabled());
    toolbar.setHistory(true, false);
    EXPECT_TRUE(toolbar.button(ID::undo)->isEnabled());
    EXPECT_FALSE(toolbar.button(ID::redo)->isEnabled());
}

// The colour is passed by value, so the caller's own keeps its alpha.
QColor faded(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

TEST(PinToolbarViewTest, TintsAndLabelsFollowTheState) {
    PinToolbarView toolbar;
    auto tint = [&](ID id) { return toolbar.button(id)->contentTintColor(); };
    // In the default state fit and the select tool are on and have their full colour, while
    // annotate and the pen are off and have theirs at 0.62. Further down the same buttons are
    // checked with the states swapped.
    EXPECT_EQ(tint(ID::annotate), faded(TolvaTheme::drawNS(), 0.62));
    EXPECT_EQ(tint(ID::fit), TolvaTheme::captureNS());
    EXPECT_EQ(tint(ID::move), TolvaTheme::windowsNS());
    EXPECT_EQ(tint(ID::pen), faded(TolvaTheme::pinsNS(), 0.62));
    EXPECT_EQ(tint(ID::palette), faded(TolvaTheme::pinsNS(), 0.62));
    EXPECT_EQ(tint(ID::close), TolvaTheme::dangerNS());
    EXPECT_EQ(toolbar.button(ID::clickThrough)->toolTip(), QStringLiteral("Click-through"));

    toolbar.setAnnotating(true);
    toolbar.setCurrentTool(PinTool::eraser);
    toolbar.setCurrentColor(AnnotationColor::Green);
    toolbar.setClickThrough(true);
    toolbar.setZoom(50, false);
    toolbar.setLive(true, true);
    EXPECT_EQ(tint(ID::annotate), TolvaTheme::drawNS());
    EXPECT_EQ(toolbar.button(ID::annotate)->toolTip(), QStringLiteral("Stop annotating"));
    EXPECT_EQ(tint(ID::fit), faded(TolvaTheme::captureNS(), 0.62));
    EXPECT_EQ(tint(ID::move), faded(TolvaTheme::windowsNS(), 0.62));
    EXPECT_EQ(tint(ID::eraser), TolvaTheme::captureNS());
    // While annotating, the palette button takes the current drawing colour in place of its faded
    // theme colour.
    EXPECT_EQ(tint(ID::palette), AnnotationColor::Green.toQColor());
    EXPECT_EQ(tint(ID::clickThrough), TolvaTheme::soundNS());
    EXPECT_EQ(toolbar.button(ID::clickThrough)->accessibleName(), QStringLiteral("Unlock click-through"));
    // A paused live button is dimmed to 0.55, not to the 0.62 used for buttons that are off.
    EXPECT_EQ(tint(ID::live), faded(TolvaTheme::captureNS(), 0.55));
}

}  // namespace
}  // namespace tolva
