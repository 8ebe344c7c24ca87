/*
 * Checks how a pointer position becomes a slot, a zone frame and a delegate call in the placement
 * overlay. Wheel tests either hand global points to presentWheel and track, or move the fixture's
 * pointer and let pointerStep read it. Global points have y growing upward; preview, wheel and
 * mouse event positions have it growing downward from the display's top-left corner. Nothing is
 * selected until the pointer has left the dead zone of the current wheel.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "placement/placement_overlay_view.h"

namespace tolva {
namespace {

// A 1600 × 900 display to the right of the primary one, with a 30-point
// panel at its top.
const DisplayGeometry kDisplay{7, Rect(1000, 0, 1600, 900), Rect(1000, 0, 1600, 870), 1};
constexpr double kPi = 3.14159265358979323846;

class Recorder final : public PlacementOverlayViewDelegate {
public:
    int hovers = 0;
    int cancels = 0;
    std::vector<Rect> selections;
    void placementViewDidHover(PlacementOverlayView*) override { ++hovers; }
    void placementViewDidSelect(PlacementOverlayView*, const Rect& frame, const DisplayGeometry&) override {
        selections.push_back(frame);
    }
    void placementViewDidCancel(PlacementOverlayView*) override { ++cancels; }
};

struct Fixture {
    // Without a shortcut, !hold is true and the view runs in click mode. view has to stay the last
    // member: its callback reads pointer and it is given the address of delegate, so both must
    // exist before it and outlive it.
    explicit Fixture(std::optional<QString> hold = std::nullopt, PlacementPreferences prefs = {})
        : view(kDisplay, prefs, hold, !hold, [this] { return pointer; }) {
        view.setDelegate(&delegate);
    }
    Point pointer{1800, 450};
    Recorder delegate;
    PlacementOverlayView view;
};

TEST(PlacementOverlayViewTest, DirectionsPickSlotsWithBoundariesGoingAwayFromTheXAxis) {
    const auto at = [](double degrees) {
        const double a = degrees * kPi / 180;
        return PlacementOverlayView::slotForDirection(30 * std::cos(a), 30 * std::sin(a));
    };
    // The expected slots follow the angle divided by 45 and rounded, halves going away from zero:
    // 67.5 / 45 = 1.5 gives step 2, top, and -112.5 / 45 = -2.5 gives step -3, bottomLeft. 22.4
    // stays just under half a step.
    const struct {
        double degrees;
        PlacementSlot slot;
    } cases[] = {
        {0, PlacementSlot::right},
        {45, PlacementSlot::topRight},
        {90, PlacementSlot::top},
        {135, PlacementSlot::topLeft},
        {180, PlacementSlot::left},
        {-135, PlacementSlot::bottomLeft},
        {-90, PlacementSlot::bottom},
        {-45, PlacementSlot::bottomRight},
        {22.5, PlacementSlot::topRight},
        {-22.5, PlacementSlot::bottomRight},
        {22.4, PlacementSlot::right},
        {157.5, PlacementSlot::left},
        {-157.5, PlacementSlot::left},
        {67.5, PlacementSlot::top},
        {-112.5, PlacementSlot::bottomLeft},
    };
    for (const auto& c : cases) EXPECT_EQ(at(c.degrees), c.slot) << c.degrees;
    // at(180) yields a tiny nonzero y because kPi is rounded, so the exact half-turn needs literal
    // offsets. The sign of a zero y separates 180° from -180°, and both must give left.
    EXPECT_EQ(PlacementOverlayView::slotForDirection(-30, 0), PlacementSlot::left) << "exactly 180°";
    EXPECT_EQ(PlacementOverlayView::slotForDirection(-30, -0.0), PlacementSlot::left) << "exactly -180°";
}

TEST(PlacementOverlayViewTest, TheDeadZoneSelectsNothingUntilLeftThenMeansCenter) {
    Fixture f;
    const Point c{1800, 450};
    f.view.presentWheel(c);
    // 17.9 is inside the dead zone and the 18 used next is already outside, so the limit itself
    // counts as having left.
    f.view.track({c.x + 17.9, c.y});
    EXPECT_FALSE(f.view.selectedSlot());
    EXPECT_FALSE(f.view.selectedFrame());
    f.view.track({c.x, c.y + 18});
    EXPECT_EQ(f.view.selectedSlot(), PlacementSlot::top);
    f.view.track({c.x + 17.9, c.y});
    EXPECT_EQ(f.view.selectedSlot(), PlacementSlot::center);
    EXPECT_EQ(f.view.selectedFrame(), Rect(1000, 0, 1600, 870))
        << "the centre zone is the whole visible frame";
    // A new wheel starts over.
    f.view.presentWheel(c);
    EXPECT_FALSE(f.view.hasMovedBeyondDeadZone());
    EXPECT_FALSE(f.view.selectedSlot());
}

TEST(PlacementOverlayViewTest, ASelectionGivesTheZoneFrameAndItsPreviewInViewCoordinates) {
    Fixture f;
    f.view.presentWheel({1800, 450});
    f.view.track({1760, 490});  // up-left
    ASSERT_EQ(f.view.selectedSlot(), PlacementSlot::topLeft);
    // A quarter of the 1600 × 870 visible frame is 800 × 435, and the top one starts at y = 435.
    // In the view its top edge lies 900 - (435 + 435) = 30 points down, just below the panel.
    EXPECT_EQ(f.view.selectedFrame(), Rect(1000, 435, 800, 435));
    EXPECT_EQ(f.view.previewRect(), QRectF(0, 30, 800, 435));
    EXPECT_EQ(
        f.view.hintText(),
        QStringLiteral("Top Left  \u00B7  800 \u00D7 435  \u00B7  Click to apply  \u00B7  Esc to cancel"));
}

TEST(PlacementOverlayViewTest, AnUnusableZoneKeepsTheSlotButSelectsNoFrame) {
    PlacementPreferences prefs;
    PlacementZone narrow = *prefs.zone(PlacementSlot::right);
    narrow.rect.width = 0.02;
    prefs.setZone(narrow);
    PlacementZone off = *prefs.zone(PlacementSlot::left);
    off.isEnabled = false;
    prefs.setZone(off);
    Fixture f(QStringLiteral("Ctrl+Alt+P"), prefs);
    EXPECT_FALSE(f.view.isUsable(PlacementSlot::right));
    f.view.presentWheel({1800, 450});
    // 50 points to either side is outside the dead zone, so a slot is known even though neither
    // zone can be applied. Code that applies a selection must look at the frame, not the slot.
    for (const Point p : {Point{1850, 450}, Point{1750, 450}}) {
        f.view.track(p);
        EXPECT_TRUE(f.view.selectedSlot());
        EXPECT_FALSE(f.view.selectedZone());
        EXPECT_FALSE(f.view.selectedFrame());
    }
    EXPECT_EQ(f.view.hintText(), QStringLiteral("Move slightly to choose a zone  \u00B7  Esc to cancel"));
    f.view.track({1800, 500});
    EXPECT_EQ(
        f.view.hintText(),
        QStringLiteral(
            "Top Half  \u00B7  1600 \u00D7 435  \u00B7  Release Ctrl+Alt+P to apply  \u00B7  Esc to cancel"));

    PlacementPreferences none;
    for (PlacementZone& z : none.zones) z.isEnabled = false;
    Fixture empty(std::nullopt, none);
    EXPECT_EQ(empty.view.hintText(), QStringLiteral("No placement zones enabled  \u00B7  Esc to cancel"));
}

TEST(PlacementOverlayViewTest, TheWheelIsCentredOnThePointerEvenOffTheDisplay) {
    Fixture f;
    f.view.presentWheel({1020, 880});  // 20 points from the left, 20 from the top
    ASSERT_TRUE(f.view.wheelFrame());
    // Half of 168 is 84, and 20 - 84 = -64 on both axes. The wheel is not pushed back inside the
    // display.
    EXPECT_EQ(*f.view.wheelFrame(), QRectF(-64, -64, 168, 168));
}

TEST(PlacementOverlayViewTest, ClicksApplyOnlyInClickModeAndOnlyWithASelection) {
    for (const bool holdMode : {false, true}) {
        SCOPED_TRACE(holdMode ? "hold" : "click");
        Fixture f(holdMode ? std::optional<QString>(QStringLiteral("Ctrl+Alt+P")) : std::nullopt);
        // The first pointer step shows the wheel and reports the hover.
        f.view.pointerStep();
        EXPECT_TRUE(f.view.isActive());
        EXPECT_EQ(f.delegate.hovers, 1);
        // The wheel stays where the first step put it, so this is 100 points to its right. In the
        // view it is (900, 450), the position the events below carry.
        f.pointer = {1900, 450};
        f.view.pointerStep();
        EXPECT_EQ(f.delegate.hovers, 1);
        EXPECT_EQ(f.view.selectedSlot(), PlacementSlot::right);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(900, 450), QPointF(900, 450), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&f.view, &press);
        // sendEvent delivers before it returns, so the count can be read at once. The slot is
        // selected in both modes; hold mode ignores the left button.
        EXPECT_EQ(f.delegate.selections.size(), holdMode ? 0u : 1u);
        QMouseEvent right(QEvent::MouseButtonPress, QPointF(900, 450), QPointF(900, 450), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&f.view, &right);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&f.view, &escape);
        // One cancel comes from the right button and one from Escape, in both modes, even after a
        // selection was reported.
        EXPECT_EQ(f.delegate.cancels, 2);
    }
    // A click right after the wheel appears applies nothing.
    Fixture f;
    // (800, 450) in the view is the fixture's starting pointer (1800, 450), so there is no
    // distance from which to choose a slot.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(800, 450), QPointF(800, 450), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f.view, &press);
    EXPECT_TRUE(f.delegate.selections.empty());
}

TEST(PlacementOverlayViewTest, ResetForgetsEverything) {
    Fixture f;
    f.view.pointerStep();
    f.pointer = {1900, 450};
    f.view.pointerStep();
    f.view.reset();
    EXPECT_FALSE(f.view.isActive());
    EXPECT_FALSE(f.view.hasWheel());
    EXPECT_FALSE(f.view.wheelCenterGlobal());
    EXPECT_FALSE(f.view.selectedSlot());
    EXPECT_FALSE(f.view.selectedFrame());
    EXPECT_FALSE(f.view.hasMovedBeyondDeadZone());
}

TEST(PlacementOverlayViewTest, TheLabelMovesLeftAndAboveTheShadeNearTheEdges) {
    const QRectF bounds(0, 0, 1600, 900);
    const QSizeF box(200, 24);
    // The label starts 8 points inside the shade. From x = 1508 it would end at 1708, past 1600,
    // so it moves to 1600 - 200 - 8 = 1392. From y = 888 it would end at 912, past 900, so it goes
    // above the shade: 880 - 24 - 6 = 850.
    EXPECT_EQ(PlacementOverlayView::labelOrigin(QRectF(100, 100, 400, 300), box, bounds), QPointF(108, 108));
    EXPECT_EQ(PlacementOverlayView::labelOrigin(QRectF(1500, 100, 100, 100), box, bounds),
              QPointF(1392, 108));
    EXPECT_EQ(PlacementOverlayView::labelOrigin(QRectF(100, 880, 400, 20), box, bounds), QPointF(108, 850));
    // Floors of 8 points.
    EXPECT_EQ(PlacementOverlayView::labelOrigin(QRectF(0, 0, 10, 10), QSizeF(1700, 950), bounds),
              QPointF(8, 8));
}

TEST(PlacementOverlayViewTest, HelpTextsNameTheWayToApply) {
    Fixture click;
    EXPECT_EQ(click.view.helpText(),
              QStringLiteral("Move the pointer away from the center to choose a region. Click "
                             "to apply. Press Escape to cancel."));
    Fixture hold(QStringLiteral("Ctrl+Alt+P"));
    EXPECT_EQ(hold.view.helpText(),
              QStringLiteral("Move the pointer away from the center to choose a region. "
                             "Release Ctrl+Alt+P to place the window; Escape cancels."));
}

}  // namespace
}  // namespace tolva
