/*
 * Exercises the real PlacementOverlayController, with its windows and views, on top of fake system
 * services. present() opens one window for each display and puts the wheel on the display under
 * the pointer; pointer steps then move the wheel between displays and select a zone. Releasing the
 * shortcut, clicking, pressing Escape or changing the displays ends the overlay, which reports
 * through onSelect or onCancel, closes its windows and gives the focus back. Time, pointer and
 * keys come from the rig, so a test sets the state first and then advances the scheduler or steps
 * a view.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "fakes/fake_capture_service.h"
#include "placement/placement_overlay_controller.h"
#include "platform/fake/fake_display_list.h"
#include "platform/fake/fake_keyboard_state.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/fake/fake_window_system.h"

namespace tolva {
namespace {

const DisplayGeometry kA{1, Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 800), 1};
const DisplayGeometry kB{2, Rect(1000, 0, 1000, 800), Rect(1000, 0, 1000, 780), 1};
const KeyCombo kHold(35, ModifierSet::control | ModifierSet::option);
const RunningApplication kEditor{55, 900, QStringLiteral("Editor")};

// Separate from the fixture so that table tests can build a fresh one for each case. Controllers
// from make() hold references to its services and handlers that capture it, so they must be
// destroyed before the rig.
struct PlacementOverlayControllerTestRig {
    PlacementOverlayControllerTestRig() {
        windowSystem.frontmost = kEditor;
        displays.setDisplays({kA, kB});
        keyboard.down = {35};
        keyboard.modifiers = ModifierSet::control | ModifierSet::option;
    }
    std::unique_ptr<PlacementOverlayController> make(std::optional<KeyCombo> hold,
                                                     std::vector<DisplayGeometry> list = {kA, kB}) {
        auto c = std::make_unique<PlacementOverlayController>(
            PlacementOverlayController::Services{windowSystem, displays, scheduler, &keyboard, capture,
                                                 [this] { return pointer; }},
            list, PlacementPreferences(), hold);
        c->onSelect = [this](const Rect& frame, const DisplayGeometry& d) {
            selected.emplace_back(frame, d.id);
        };
        c->onCancel = [this] { ++cancels; };
        return c;
    }
    void moveTo(PlacementOverlayController& c, std::size_t display, Point p) {
        // The view asks the pointer service for the position, so the pointer has to be set before
        // the step. The point is global, and the index says which display's view takes the step.
        pointer = p;
        c.view(display)->pointerStep();
    }

    FakeWindowSystem windowSystem;
    FakeDisplayList displays;
    FakeScheduler scheduler;
    FakeKeyboardState keyboard;
    IScreenCaptureService* capture = nullptr;
    // The middle of kB, which spans x 1000 to 2000 and y 0 to 800, so the wheel opens on the
    // second display unless a test moves the pointer.
    Point pointer{1500, 400};
    std::vector<std::pair<Rect, std::uint32_t>> selected;
    int cancels = 0;
};

class PlacementOverlayControllerTest : public ::testing::Test, public PlacementOverlayControllerTestRig {};

// Under a compositing manager the wheel shows at once over the live desktop;
// without one it waits for a picture of the screen as it is shown, our own
// windows in it, and stands on that.
TEST_F(PlacementOverlayControllerTest, TheDesktopShowsThroughOrFrozenAsShownUnderTheWheel) {
    FakeCaptureService screens;
    capture = &screens;
    for (const bool compositing : {true, false}) {
        SCOPED_TRACE(compositing ? "compositing" : "no compositor");
        windowSystem.compositor = compositing;
        // The capture fake is shared by both rounds, so calls from an earlier round must not count
        // in this one.
        screens.shownCalls.clear();
        auto c = make(std::nullopt);
        c->present();
        ASSERT_EQ(c->windows().size(), 2u);
        EXPECT_TRUE(screens.displaysCalls.empty()) << "our windows would be left out of the backdrop";
        if (compositing) {
            EXPECT_TRUE(screens.shownCalls.empty());
            EXPECT_TRUE(c->view(1)->hasWheel());
        } else {
            ASSERT_EQ(screens.shownCalls.size(), 1u);
            EXPECT_FALSE(c->view(1)->hasWheel());
            QImage a(1000, 800, QImage::Format_RGB32), b(1000, 800, QImage::Format_RGB32);
            // Answers the pending request with a picture for each display. The wheel was held back
            // until now and appears as soon as the answer arrives.
            screens.answerShown(0, std::vector<DisplaySnapshot>{{kA, a}, {kB, b}});
            EXPECT_TRUE(c->view(1)->hasWheel());
        }
        c->dismiss();
    }
}

TEST_F(PlacementOverlayControllerTest, TheWheelOpensOnTheDisplayUnderThePointerAndMovesWithIt) {
    auto c = make(std::nullopt);
    c->present();
    ASSERT_EQ(c->windows().size(), 2u);
    EXPECT_FALSE(c->view(0)->hasWheel());
    EXPECT_TRUE(c->view(1)->hasWheel());
    EXPECT_TRUE(c->view(1)->isActive());
    EXPECT_EQ(c->windows()[0]->accessibleName(), QStringLiteral("Place the focused window"));

    moveTo(*c, 1, {1500, 300});  // down on B
    // Global y grows upwards: going from 400 to 300 moves the pointer below the wheel's centre,
    // which selects the bottom slot.
    EXPECT_EQ(c->view(1)->selectedSlot(), PlacementSlot::bottom);

    // Across to A: B forgets its wheel and selection; A shows a fresh wheel
    // where the pointer came in.
    moveTo(*c, 0, {990, 300});
    EXPECT_FALSE(c->view(1)->hasWheel());
    EXPECT_FALSE(c->view(1)->selectedSlot());
    EXPECT_FALSE(c->view(1)->isActive());
    EXPECT_EQ(c->view(0)->wheelCenterGlobal(), (Point{990, 300}));
    moveTo(*c, 0, {950, 300});
    // The new wheel is centred at x 990, so 950 lies 40 to its left and selects the left slot:
    // half of A's width of 1000, at full height.
    EXPECT_EQ(c->view(0)->selectedFrame(), Rect(0, 0, 500, 800)) << "A's left half";
}

TEST_F(PlacementOverlayControllerTest, WithThePointerOffEveryDisplayTheFirstGetsTheWheel) {
    pointer = {-500, -500};
    auto c = make(std::nullopt);
    c->present();
    EXPECT_TRUE(c->view(0)->hasWheel());
    EXPECT_FALSE(c->view(1)->hasWheel());
}

TEST_F(PlacementOverlayControllerTest, ReleasingTheShortcutAppliesTheSelectionOrCancels) {
    // Over a zone: B's frame and display.
    {
        auto c = make(kHold);
        c->present();
        ASSERT_TRUE(c->holdMonitor());
        moveTo(*c, 1, {1600, 400});
        // Lets time pass with the keys still down, so the monitor has seen the shortcut held
        // before it is released.
        scheduler.advance(0.05);
        EXPECT_TRUE(selected.empty()) << "still held";
        keyboard.down.clear();
        scheduler.advance(0.2);
        ASSERT_EQ(selected.size(), 1u);
        // 1600 is 100 to the right of the wheel's centre, which selects B's right half: x from
        // 1000 + 500, width 500, and the 780 height of its second rectangle.
        EXPECT_EQ(selected[0].first, Rect(1500, 0, 500, 780));
        EXPECT_EQ(selected[0].second, 2u);
        EXPECT_FALSE(c->isPresented());
        EXPECT_EQ(cancels, 0);
    }
    // Inside the dead zone before any move: cancelled.
    keyboard.down = {35};
    auto c = make(kHold);
    c->present();
    scheduler.advance(0.05);
    keyboard.down.clear();
    scheduler.advance(0.2);
    EXPECT_EQ(cancels, 1);
    // Still the one selection from the first half, so the cancel didn't apply anything.
    EXPECT_EQ(selected.size(), 1u);
}

TEST_F(PlacementOverlayControllerTest, AHoldEndedByAModifierKeepsTheStillHeldKeyFromOtherWindows) {
    const struct {
        const char* story;
        bool keyStillDown;
        std::vector<std::uint32_t> swallowed;
    } cases[] = {
        {"Alt let go first, the letter still repeating", true, {35}},
        {"the letter let go first", false, {}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.story);
        PlacementOverlayControllerTestRig rig;
        auto c = rig.make(kHold);
        c->present();
        rig.moveTo(*c, 1, {1600, 400});
        rig.scheduler.advance(0.05);
        // Either change ends the hold. Dropping Alt leaves key 35 down, and its repeats would
        // reach whichever window gets the focus next; clearing the down set leaves no key to hold
        // back.
        if (t.keyStillDown)
            rig.keyboard.modifiers = ModifierSet::control;
        else
            rig.keyboard.down.clear();
        rig.scheduler.advance(0.2);
        EXPECT_EQ(rig.selected.size(), 1u);
        EXPECT_EQ(rig.keyboard.swallowed, t.swallowed);
    }
}

TEST_F(PlacementOverlayControllerTest, AClickAppliesInClickModeOnly) {
    auto c = make(std::nullopt);
    c->present();
    EXPECT_FALSE(c->holdMonitor());
    moveTo(*c, 1, {1500, 500});
    // Event positions are local to the view and count down from its top: 500, 300 in B is global x
    // 1000 + 500 and y 800 - 300, the point the pointer was just moved to.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(500, 300), QPointF(500, 300), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(c->view(1), &press);
    ASSERT_EQ(selected.size(), 1u);
    // Half of 780 is 390, and with y growing upwards the top half starts at 390.
    EXPECT_EQ(selected[0].first, Rect(1000, 390, 1000, 390)) << "B's top half";
    EXPECT_TRUE(c->windows().empty());
}

TEST_F(PlacementOverlayControllerTest, EscapeAndADisplayChangeCancelAndEveryEndingGivesTheFocusBack) {
    const struct {
        const char* story;
        std::function<void(PlacementOverlayControllerTestRig&, PlacementOverlayController&)> end;
    } cases[] = {
        {"escape",
         [](PlacementOverlayControllerTestRig&, PlacementOverlayController& c) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(c.view(1), &escape);
         }},
        {"display added",
         [](PlacementOverlayControllerTestRig& t, PlacementOverlayController&) {
             // The controller was made for two displays, so a third makes its windows out of date
             // and it cancels.
             t.displays.setDisplays(
                 {kA, kB, DisplayGeometry{3, Rect(2000, 0, 800, 600), Rect(2000, 0, 800, 600), 1}});
         }},
        {"selection",
         [](PlacementOverlayControllerTestRig& t, PlacementOverlayController& c) {
             t.moveTo(c, 1, {1500, 500});
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier);
             QCoreApplication::sendEvent(c.view(1), &press);
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.story);
        PlacementOverlayControllerTestRig t;
        auto c = t.make(std::nullopt);
        c->present();
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
        k.end(t, *c);
        EXPECT_FALSE(c->isPresented());
        // The sum covers both kinds of ending: exactly one of the two handlers has run, and it ran
        // once.
        EXPECT_EQ(t.cancels + int(t.selected.size()), 1);
        EXPECT_EQ(t.windowSystem.activated, std::vector<RunningApplication>{kEditor});
        // The override cursor belongs to the whole application, so one left behind would outlast
        // this controller and carry over into the next case.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        c->dismiss();  // a second dismiss does nothing
        EXPECT_EQ(t.windowSystem.activated.size(), 1u);
    }
}

TEST_F(PlacementOverlayControllerTest, NoFocusGoesToAProgramThatQuitOrToOurselves) {
    auto c = make(std::nullopt);
    c->present();
    // The program ends while the overlay is up, so whether it can take the focus has to be checked
    // on dismissal, not when it is remembered.
    windowSystem.terminatedWindows.insert(kEditor.window);
    c->dismiss();
    EXPECT_TRUE(windowSystem.activated.empty());

    // Window 66 is not among the terminated ones, so only the process id can keep the focus from
    // being given to it.
    windowSystem.frontmost = RunningApplication{66, FakeWindowSystem::kOwnPid, QStringLiteral("Tarnwick")};
    auto d = make(std::nullopt);
    d->present();
    d->dismiss();
    EXPECT_TRUE(windowSystem.activated.empty());
}

TEST_F(PlacementOverlayControllerTest, PresentingTwiceOrWithoutDisplaysDoesNothingMore) {
    auto c = make(std::nullopt);
    c->present();
    c->present();
    EXPECT_EQ(c->windows().size(), 2u);
    c->dismiss();

    auto empty = make(std::nullopt, {});
    empty->present();
    // cancels is shared by both controllers, so a count of 1 also shows that dismissing the first
    // one didn't call its cancel handler.
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(empty->isPresented());
    EXPECT_TRUE(empty->windows().empty());
}

}  // namespace
}  // namespace tolva
