/*
 * Drives the wheel's controller through fakes: modifier events and the keyboard's own state go in,
 * a fake clock runs the waiting, and the wheel, its panel and the actions that ran are read back.
 * Holding Ctrl and Alt starts a wait; when it ends the conditions are looked at again and the
 * wheel opens at the pointer. Pointer moves then pick an item, and letting go closes the wheel and
 * runs it. Events and keyboard state are separate, so a test can make them disagree.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_capture_service.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_display_list.h"
#include "platform/fake/fake_global_input_monitor.h"
#include "platform/fake/fake_keyboard_state.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/fake/fake_window_system.h"
#include "radial/radial_center_view.h"
#include "radial/radial_menu_controller.h"
#include "radial/radial_menu_panel.h"
#include "common/radial_menu_preference.h"
#include "radial/radial_menu_view.h"

namespace tolva {
namespace {

using Kind = IGlobalInputMonitor::EventKind;

const DisplayGeometry kMain{1, Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 1};
// The last 100 rows are left out of the visible frame, which tells in the radius: 500 / 2 - 60 =
// 190, while the full height of 600 would give the upper bound of 235.
const DisplayGeometry kSide{2, Rect(1440, 100, 800, 600), Rect(1440, 100, 800, 500), 1};
const ModifierSet kCtrl = ModifierSet::control;
const ModifierSet kCtrlAlt{ModifierSet::control, ModifierSet::option};

class RadialMenuControllerTest : public ::testing::Test {
public:
    void SetUp() override {
        displays.setScreenSpace(ScreenSpace(QRect(0, 0, 1440, 900)));
        displays.setDisplays({kMain, kSide});
        // The lambdas read the fixture's fields at the time of each call, so a test moves the
        // pointer or turns on the screen reader by plain assignment, even in the middle of a wait.
        controller = std::make_unique<RadialMenuController>(RadialMenuController::Services{
            input, keyboard, scheduler, defaults, displays, windowSystem, [this] { return pointer; },
            [this] { return captureOn ? &capture : nullptr; }, [this] { return screenReader; }});
        controller->onAction = [this](HotkeyAction a) {
            actions.push_back(a);
            // Noted inside the callback, because after it returns nobody could tell whether the
            // wheel closed before or after the action ran.
            shownWhileRunning = controller->isShown();
        };
        controller->activityProvider = [this] { return activity; };
        controller->shortcutProvider = [](HotkeyAction a) {
            return a == HotkeyAction::snip ? QStringLiteral("Ctrl+Alt+S") : QString();
        };
        controller->start();
    }

    // Ctrl, then Alt, held as the server and the events tell it.
    void pressCtrlAlt() {
        // The keyboard's state changes before its event is sent, so a controller that looks at it
        // while handling the event finds the two in agreement.
        keyboard.modifiers = kCtrl;
        input.modifiers(kCtrl);
        keyboard.modifiers = kCtrlAlt;
        input.modifiers(kCtrlAlt);
    }
    // Ctrl stays down, so this is the smallest change that ends the combination; a test that goes
    // on has to clear the modifiers before the next press.
    void releaseAlt() {
        keyboard.modifiers = kCtrl;
        input.modifiers(kCtrl);
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after it
    // in the test still run.
    void openWheel() {
        pressCtrlAlt();
        scheduler.advance(RadialMenuController::kShowDelay);
        ASSERT_TRUE(controller->isShown());
    }
    // The offsets count from (720, 450), which is the wheel's centre as long as it opened with the
    // pointer at its starting place. The event carries no position: the controller fetches it
    // through the pointer callback, so the field has to be set first.
    void movePointer(double dx, double dy) {
        pointer = {720 + dx, 450 + dy};
        input.send(Kind::pointerMoved);
    }

    FakeGlobalInputMonitor input;
    FakeKeyboardState keyboard;
    FakeScheduler scheduler;
    FakeDefaultsStore defaults;
    FakeDisplayList displays;
    FakeWindowSystem windowSystem;
    FakeCaptureService capture;
    bool captureOn = true;
    bool screenReader = false;
    Point pointer{720, 450};
    LauncherActivity activity;
    // Declared after the fakes it works with, so it is destroyed before them and can still stop
    // the input monitor on its way out.
    std::unique_ptr<RadialMenuController> controller;
    std::vector<HotkeyAction> actions;
    // Starts as true so that only an action run with the wheel already closed can make it false.
    bool shownWhileRunning = true;
};

TEST_F(RadialMenuControllerTest, HoldingCtrlAndAltForTheDelayOpensTheWheelCentredOnThePointer) {
    pressCtrlAlt();
    // Stops just short of the delay, so that this step and the next together show the wheel
    // opening neither early nor late.
    scheduler.advance(RadialMenuController::kShowDelay - 0.01);
    EXPECT_TRUE(controller->isPending());
    EXPECT_FALSE(controller->isShown());
    scheduler.advance(0.01);
    ASSERT_TRUE(controller->isShown());
    EXPECT_FALSE(controller->isPending());
    EXPECT_EQ(controller->screenFrame(), kMain.frame);
    EXPECT_EQ(controller->center(), (Point{720, 450}));
    EXPECT_DOUBLE_EQ(controller->radius(), 235);
    EXPECT_EQ(controller->panel()->geometry(), QRect(0, 0, 1440, 900));
    EXPECT_TRUE(controller->panel()->isVisible());
    // Motion events are asked for once the wheel is up; releasing it turns them off again.
    EXPECT_TRUE(input.motionWanted);
    // Fades in over 0.12 s.
    EXPECT_LT(controller->panel()->windowOpacity(), 1);
    // The extra 0.01 carries the clock past the end of the fade, so the check does not hang on
    // rounding.
    scheduler.advance(RadialMenuController::kFadeDuration + 0.01);
    EXPECT_DOUBLE_EQ(controller->panel()->windowOpacity(), 1);
}

TEST_F(RadialMenuControllerTest, TheItemsAreTheSixteenWheelActionsWithTheirLiveState) {
    // Set before the wheel opens, since its items take their titles and their enabled state from
    // this activity.
    activity.isDrawing = true;
    openWheel();
    const auto& items = controller->items();
    // The later checks index up to 13, so a shorter list has to end the test here.
    ASSERT_EQ(items.size(), 16u);
    EXPECT_EQ(items.front().action, HotkeyAction::snip);
    EXPECT_EQ(items.front().shortcut, QStringLiteral("Ctrl+Alt+S"));
    EXPECT_EQ(items.front().icon, QStringLiteral("viewfinder"));
    EXPECT_EQ(items.back().action, HotkeyAction::calendar);
    EXPECT_EQ(items[7].title, QStringLiteral("Close Focused Pin"));
    EXPECT_FALSE(items[7].enabled);  // no pins
    EXPECT_EQ(items[13].title, QStringLiteral("Exit Screen Drawing"));
    EXPECT_TRUE(items[13].enabled);
    EXPECT_EQ(controller->wheelView()->itemViews().size(), 16u);
}

TEST_F(RadialMenuControllerTest, AnythingButHoldingStillDuringTheWaitOpensNothing) {
    const std::vector<std::pair<const char*, std::function<void(RadialMenuControllerTest&)>>> interruptions =
        {
            {"Alt released", [](RadialMenuControllerTest& t) { t.releaseAlt(); }},
            {"Shift added",
             [](RadialMenuControllerTest& t) {
                 t.keyboard.modifiers = kCtrlAlt | ModifierSet::shift;
                 t.input.modifiers(kCtrlAlt | ModifierSet::shift);
             }},
            {"Super added",
             [](RadialMenuControllerTest& t) { t.input.modifiers(kCtrlAlt | ModifierSet::command); }},
            {"key", [](RadialMenuControllerTest& t) { t.input.send(Kind::keyDown, kCtrlAlt); }},
            {"click", [](RadialMenuControllerTest& t) { t.input.send(Kind::buttonDown, kCtrlAlt); }},
            {"scroll", [](RadialMenuControllerTest& t) { t.input.send(Kind::scroll, kCtrlAlt); }},
            {"global shortcut", [](RadialMenuControllerTest& t) { t.controller->cancelAll(); }},
        };
    for (const auto& [name, interrupt] : interruptions) {
        pressCtrlAlt();
        // Has to stay below kShowDelay, or the wheel would open before the interruption and the
        // case would no longer test the wait.
        scheduler.advance(0.2);
        interrupt(*this);
        EXPECT_FALSE(controller->isPending()) << name;
        // A full second is well past the delay, so a wait that was only hidden and not cancelled
        // would show itself here.
        scheduler.advance(1);
        EXPECT_FALSE(controller->isShown()) << name;
        // Both sources are cleared, so the next round's Ctrl and Alt count as a new combination.
        keyboard.modifiers = {};
        input.modifiers({});
    }
}

TEST_F(RadialMenuControllerTest, OtherModifiersFromTheStartOrStillHeldAtTheEndKeepTheWheelClosed) {
    // Ctrl and Alt are never reported alone here: one extra modifier gives way to another, and
    // neither event may start the wait.
    input.modifiers(kCtrlAlt | ModifierSet::command);
    input.modifiers(kCtrlAlt | ModifierSet::shift);
    EXPECT_FALSE(controller->isPending());

    // No event told of the Shift, but the server holds it when the wait ends.
    input.modifiers({});
    input.modifiers(kCtrlAlt);
    // Changed after the event that started the wait, so only the second look at the keyboard when
    // the wait ends can find the Shift.
    keyboard.modifiers = kCtrlAlt | ModifierSet::shift;
    scheduler.advance(1);
    EXPECT_FALSE(controller->isShown());

    // Alt went up without an event reaching us.
    input.modifiers({});
    input.modifiers(kCtrlAlt);
    keyboard.modifiers = kCtrl;
    scheduler.advance(1);
    EXPECT_FALSE(controller->isShown());
}

TEST_F(RadialMenuControllerTest, LockAndFunctionModifiersAreNotLookedAt) {
    pressCtrlAlt();
    // The event differs from the last one only in the function modifier, which is left out of the
    // comparison, so the running wait goes on.
    input.modifiers(kCtrlAlt | ModifierSet::function);
    EXPECT_TRUE(controller->isPending());
    keyboard.modifiers = kCtrlAlt | ModifierSet::function;
    scheduler.advance(RadialMenuController::kShowDelay);
    ASSERT_TRUE(controller->isShown());
    // Dropping that modifier again is no release either, and the wheel stays up.
    input.modifiers(kCtrlAlt);
    EXPECT_TRUE(controller->isShown());
}

TEST_F(RadialMenuControllerTest, ThePointersDirectionHighlightsAnItemAndTheCentreNamesIt) {
    openWheel();
    // The pointer is still at the centre, inside the dead zone, so nothing is picked yet.
    EXPECT_EQ(controller->highlighted(), std::nullopt);
    EXPECT_EQ(controller->wheelView()->centerView()->title(), RadialCenterView::pointPrompt);
    movePointer(0, 200);  // up
    EXPECT_EQ(controller->highlighted(), 0);
    EXPECT_EQ(controller->wheelView()->highlighted(), 0);
    EXPECT_EQ(controller->wheelView()->centerView()->title(), QStringLiteral("Snip and Pin"));
    EXPECT_EQ(controller->wheelView()->centerView()->subtitle(), QStringLiteral("Ctrl+Alt+S"));
    movePointer(200, 0);
    EXPECT_EQ(controller->highlighted(), 4);
    movePointer(-200, 0);
    EXPECT_EQ(controller->highlighted(), 12);
    // About 28 away from the centre, far inside the 129.25 where the dead zone ends at radius 235.
    movePointer(20, 20);  // back into the dead zone
    EXPECT_EQ(controller->highlighted(), std::nullopt);
    EXPECT_EQ(controller->wheelView()->highlighted(), std::nullopt);
    // A warped pointer reports no motion; it is read again shortly.
    pointer = {720, 250};
    // No event is sent here; the position, 200 below the centre, is found by the repeated reading
    // alone and selects item 8.
    scheduler.advance(RadialMenuController::kPointerPollInterval);
    EXPECT_EQ(controller->highlighted(), 8);
}

TEST_F(RadialMenuControllerTest, ReleasingAltRunsTheHighlightedEnabledItemOnceAfterTheWheelIsGone) {
    openWheel();
    // 315 degrees clockwise from the top, and 315 / 22.5 = 14, well outside the dead zone.
    movePointer(-150, 150);  // up and left: the notepad
    releaseAlt();
    EXPECT_EQ(actions, std::vector<HotkeyAction>{HotkeyAction::notes});
    EXPECT_FALSE(shownWhileRunning);
    EXPECT_FALSE(controller->isShown());
    EXPECT_FALSE(input.motionWanted);
    // Letting go of Ctrl too runs nothing more.
    input.modifiers({});
    scheduler.advance(1);
    EXPECT_EQ(actions.size(), 1u);
}

TEST_F(RadialMenuControllerTest, ReleasingOverADisabledItemOrInTheDeadZoneRunsNothing) {
    openWheel();
    // The length is about 199, so it is outside the dead zone, and 157.5 / 22.5 = 7.
    movePointer(76, -184);  // 157.5 degrees clockwise: Close Focused Pin, disabled without pins
    EXPECT_EQ(controller->highlighted(), 7);
    releaseAlt();
    EXPECT_TRUE(actions.empty());
    EXPECT_FALSE(controller->isShown());

    input.modifiers({});
    // Put back before the wheel opens again: it centres on the pointer, and movePointer() counts
    // from this place.
    pointer = {720, 450};
    openWheel();
    movePointer(10, 10);
    // Either of the two keys going up ends the combination, not just Alt.
    input.modifiers(ModifierSet::option);  // Ctrl released first this time
    EXPECT_TRUE(actions.empty());
    EXPECT_FALSE(controller->isShown());
}

TEST_F(RadialMenuControllerTest, AKeyClickOrScrollClosesTheWheelAndOnlyANewCombinationReopensIt) {
    for (Kind kind : {Kind::keyDown, Kind::buttonDown, Kind::scroll}) {
        openWheel();
        // With an item highlighted, a letting go that still ran something would show up in the
        // list of actions at the end.
        movePointer(0, 200);
        input.send(kind, kCtrlAlt);
        EXPECT_FALSE(controller->isShown());
        // Still held: nothing reopens and letting go runs nothing.
        scheduler.advance(1);
        EXPECT_FALSE(controller->isShown());
        EXPECT_FALSE(controller->isPending());
        // Shift pressed and let go reports the combination again.
        input.modifiers(kCtrlAlt | ModifierSet::shift);
        // The keyboard's state still holds Ctrl and Alt from openWheel(), so the second look at
        // the end of this wait agrees.
        input.modifiers(kCtrlAlt);
        EXPECT_TRUE(controller->isPending());
        scheduler.advance(RadialMenuController::kShowDelay);
        EXPECT_TRUE(controller->isShown());
        // Closes the reopened wheel by a key first, so that clearing the modifiers below is not
        // taken as a choice.
        input.send(Kind::keyDown, kCtrlAlt);
        input.modifiers({});
        keyboard.modifiers = {};
        pointer = {720, 450};
    }
    EXPECT_TRUE(actions.empty());
}

TEST_F(RadialMenuControllerTest, ShiftOrSuperWhileTheWheelIsShownCancels) {
    openWheel();
    movePointer(0, 200);
    input.modifiers(kCtrlAlt | ModifierSet::command);
    EXPECT_FALSE(controller->isShown());
    // The wheel was cancelled with an item highlighted, so this release has nothing left to run.
    input.modifiers(kCtrl);
    EXPECT_TRUE(actions.empty());
}

TEST_F(RadialMenuControllerTest, TheSwitchAndTheOwnersVetoAreCheckedBeforeAndAfterTheWait) {
    defaults.setValue(RadialMenuPreference::key, false);
    pressCtrlAlt();
    EXPECT_FALSE(controller->isPending());
    input.modifiers({});

    // A stored text other than "false" leaves the wheel on, so the wait starts and the next change
    // can fall into it.
    defaults.setValue(RadialMenuPreference::key, QStringLiteral("yes"));
    pressCtrlAlt();
    EXPECT_TRUE(controller->isPending());
    defaults.setValue(RadialMenuPreference::key, false);
    scheduler.advance(1);
    EXPECT_FALSE(controller->isShown());
    input.modifiers({});
    // A missing value counts as on, which leaves the veto below as the only thing that can keep
    // the wheel closed.
    defaults.remove(RadialMenuPreference::key);

    bool allowed = false;
    controller->canShow = [&] { return allowed; };
    pressCtrlAlt();
    EXPECT_FALSE(controller->isPending());
    input.modifiers({});
    allowed = true;
    pressCtrlAlt();
    // The veto arrives after the wait began, so it is the question asked at its end that keeps the
    // wheel closed.
    allowed = false;
    scheduler.advance(1);
    EXPECT_FALSE(controller->isShown());
    input.modifiers({});
    allowed = true;
    openWheel();
}

TEST_F(RadialMenuControllerTest, AScreenReaderKeepsTheWheelClosedBeforeAndAfterTheWait) {
    screenReader = true;
    pressCtrlAlt();
    EXPECT_FALSE(controller->isPending());
    input.modifiers({});

    // Turned on during the wait.
    screenReader = false;
    pressCtrlAlt();
    // Makes sure the wait is really running; otherwise the wheel staying closed would prove
    // nothing about the second check.
    ASSERT_TRUE(controller->isPending());
    screenReader = true;
    scheduler.advance(1);
    EXPECT_FALSE(controller->isShown());
    input.modifiers({});

    // Off again: the wheel is back.
    screenReader = false;
    openWheel();
}

TEST_F(RadialMenuControllerTest, TheWheelOpensWhereThePointerIsWhenTheWaitEnds) {
    pressCtrlAlt();
    pointer = {1840, 300};  // on the side display by now
    scheduler.advance(RadialMenuController::kShowDelay);
    ASSERT_TRUE(controller->isShown());
    EXPECT_EQ(controller->screenFrame(), kSide.frame);
    // The centre counts from the display's own corner: 1840 - 1440 = 400 and 300 - 100 = 200.
    EXPECT_EQ(controller->center(), (Point{400, 200}));
    EXPECT_DOUBLE_EQ(controller->radius(), 190);
    // Cancelled before the modifiers are let go, so that the release is not taken as a choice of
    // an item.
    controller->cancelAll();
    input.modifiers({});

    // Off every display: the primary one, the wheel still centred on the pointer.
    pointer = {-50, -50};
    pressCtrlAlt();
    scheduler.advance(RadialMenuController::kShowDelay);
    ASSERT_TRUE(controller->isShown());
    EXPECT_EQ(controller->screenFrame(), kMain.frame);
    EXPECT_EQ(controller->center(), (Point{-50, -50}));
    controller->cancelAll();
    input.modifiers({});

    // With no display at all there is not even a primary one to fall back on, so the wait ends
    // without a wheel.
    displays.setDisplays({});
    pressCtrlAlt();
    scheduler.advance(RadialMenuController::kShowDelay);
    EXPECT_FALSE(controller->isShown());
}

TEST_F(RadialMenuControllerTest, WithoutACompositorTheWheelWaitsForTheScreensPicture) {
    windowSystem.compositor = false;
    // The image's pixels are left unset, as the test looks at when the wheel appears and not at
    // what is behind it.
    const auto picture = [] {
        return std::vector<DisplaySnapshot>{
            DisplaySnapshot{kMain, QImage(1440, 900, QImage::Format_ARGB32_Premultiplied)}};
    };
    // This already asserts isShown(): the wheel counts as shown from here on, while isVisible()
    // stays false until the picture is in.
    openWheel();
    ASSERT_EQ(capture.shownCalls.size(), 1u);
    EXPECT_TRUE(capture.displayCalls.empty());
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(controller->panel()->isVisible());
    capture.answerShown(0, picture());
    EXPECT_TRUE(controller->isVisible());
    EXPECT_TRUE(controller->panel()->isVisible());
    // Fully opaque without the clock moving: there is no fade when no compositor is running.
    EXPECT_DOUBLE_EQ(controller->panel()->windowOpacity(), 1);

    // A picture that comes after its wheel closed touches no newer wheel.
    controller->cancelAll();
    input.modifiers({});
    openWheel();
    controller->cancelAll();
    input.modifiers({});
    openWheel();
    // Requests are answered by their number: 0 was the first wheel's, 1 belongs to the one
    // cancelled before its picture came, and 2 to the wheel now waiting.
    capture.answerShown(1, picture());
    EXPECT_FALSE(controller->isVisible());
    capture.answerShown(2, picture());
    EXPECT_TRUE(controller->isVisible());
}

TEST_F(RadialMenuControllerTest, StartAndStopInstallAndRemoveTheMonitorOnce) {
    // SetUp() has started the controller already, so this second call must not install the monitor
    // again.
    controller->start();
    EXPECT_EQ(input.starts, 1);
    openWheel();
    controller->stop();
    EXPECT_FALSE(controller->isShown());
    EXPECT_FALSE(input.isRunning());
    EXPECT_FALSE(controller->isStarted());
    // The fakes still send their events, but a stopped controller must not begin a wait on them.
    pressCtrlAlt();
    EXPECT_FALSE(controller->isPending());
    controller->start();
    EXPECT_EQ(input.starts, 2);
    openWheel();
    // Destroying it without stop() has to take the monitor down as well, or events would reach an
    // object that is gone.
    controller.reset();  // destroyed with a wheel up
    EXPECT_FALSE(input.isRunning());
}

TEST_F(RadialMenuControllerTest, WithoutCallbacksTheWheelStillWorksAndRunsNothing) {
    // All four are empty functions now, and calling an empty std::function throws, so the
    // controller has to test each one before using it.
    controller->onAction = nullptr;
    controller->activityProvider = nullptr;
    controller->shortcutProvider = nullptr;
    controller->canShow = nullptr;
    openWheel();
    EXPECT_TRUE(controller->items().front().shortcut.isEmpty());
    // Without a provider the activity counts as nothing going on, so closing a pin stays disabled.
    EXPECT_FALSE(controller->items()[7].enabled);
    movePointer(0, 200);
    // Item 0 is highlighted, so this goes through the choosing of an item with no callback to hand
    // it to.
    releaseAlt();
    EXPECT_FALSE(controller->isShown());
}

}  // namespace
}  // namespace tolva
