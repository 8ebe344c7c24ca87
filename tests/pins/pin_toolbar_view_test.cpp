#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <gtest/gtest.h>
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

struct ToolbarState {
    bool annotating = false;
    bool live = false;
    bool unsaved = false;
};

void apply(PinToolbarView& toolbar, ToolbarState s) {
    toolbar.setAnnotating(s.annotating);
    toolbar.setLive(s.live, false);
    toolbar.setHasUnsaved(s.unsaved);
}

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
    for (const auto& p : plan.placements) EXPECT_EQ(p.frame.y(), 5);
}

TEST(PinToolbarLayoutPlanTest, AnnotatingNarrowBarDropsOpacityAndClickThroughAndEndsWithOverflow) {
    PinToolbarView toolbar;
    apply(toolbar, {true});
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
    for (double w = 2000; w >= 108; --w) {
        std::set<ID> now;
        for (const auto& p : toolbar.layoutPlan(w).placements) now.insert(p.id);
        std::vector<const PinToolbarView::Item*> gone;
        for (const auto& item : toolbar.items())
            if (shown.count(item.id) && !now.count(item.id)) gone.push_back(&item);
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
    EXPECT_EQ(ids(toolbar.layoutPlan(107)), std::vector<ID>{ID::close});
}

TEST(PinToolbarLayoutPlanTest, HeightFollowsRows) {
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
    EXPECT_TRUE(toolbar.button(ID::pen)->isVisibleTo(&toolbar));
}

}  // namespace
}  // namespace tolva
