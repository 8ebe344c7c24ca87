/*
 * Drives a LauncherController against fake services: a window system whose front program the test
 * sets, and a scheduler whose time it advances. Showing the palette takes a snapshot of the
 * activity and notes the program in front; closing it by toggle, Escape or the close button
 * activates that program again, while losing the focus does not. An action given to
 * dismissAndRestoreFocus waits until that program is in front, up to a limit. The hidden panel is
 * released after a delay and built again by the next show.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include "fakes/fake_panel_services.h"
#include "palette/command_palette_grid.h"
#include "palette/command_palette_model.h"
#include "palette/command_palette_panel.h"
#include "palette/command_palette_tile.h"
#include "palette/command_palette_view.h"
#include "palette/launcher_controller.h"

namespace tolva {
namespace {

const RunningApplication kTerminal{0x600001, 901, QStringLiteral("XTerm")};
const RunningApplication kBrowser{0x700001, 902, QStringLiteral("Browser")};
// The pid marks this entry as our own program, which the controller does not take as the one to
// return to.
const RunningApplication kOurs{0x500001, FakeWindowSystem::kOwnPid, QStringLiteral("Tarnwick")};

// The fakes are a base class, so they exist before the controller that is given them and outlast
// it.
class LauncherControllerTest : public testing::Test, protected FakePanelServices {
protected:
    LauncherControllerTest() {
        windows.frontmost = kTerminal;
        // Reads activity at the time of the call, so a test may change it between two refreshes;
        // the count shows how often the controller asked.
        controller.snapshotProvider = [this] {
            ++snapshots;
            return activity;
        };
        controller.onAction = [this](const LauncherAction& a) { chosen.push_back(a); };
    }

    void press(Qt::Key key, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(view()->filterField(), &event);
    }
    // Needs an existing panel: after the release delay panel() is null. Fetch the view again after
    // a show instead of keeping the pointer.
    CommandPaletteView* view() { return controller.panel()->view(); }
    // Runs the action once the previous program is in front; counts runs.
    void dismissAndCount() {
        controller.dismissAndRestoreFocus([this] { ++runs; });
    }

    LauncherController controller{{settings, scheduler, focus, windows, [] { return QPoint(20, 20); }}};
    LauncherActivity activity;
    std::vector<LauncherAction> chosen;
    int snapshots = 0;
    int runs = 0;
};

TEST_F(LauncherControllerTest, ShowsEveryTileNearTheTopOfTheDisplayAndASecondShowChangesNothing) {
    activity.pinCount = 2;
    controller.show();
    ASSERT_TRUE(controller.isPanelVisible());
    EXPECT_TRUE(controller.escapeMonitorInstalled());
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(controller.model().items().size(), 28u);
    EXPECT_EQ(windows.ownActivations.size(), 1u);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(controller.panel()->geometry(), LauncherController::frameIn(area));
    EXPECT_EQ(controller.panel()->windowTitle(), "Tarnwick Actions");

    // Position and state are changed between the two shows, so any work done by the second would
    // show in the position, the snapshot count or the activation count.
    controller.panel()->move(5, 5);
    activity.pinCount = 0;
    controller.show();
    EXPECT_EQ(snapshots, 1) << "no refresh";
    EXPECT_EQ(controller.panel()->pos(), QPoint(5, 5)) << "no move";
    EXPECT_EQ(windows.ownActivations.size(), 1u);
}

// A panel hidden a while goes; shown again before that, it is the same one.
// Built again, it shows every tile and its filter takes the keys.
TEST_F(LauncherControllerTest, AHiddenPanelGoesAfterAWhileAndComesBackWorking) {
    controller.show();
    const CommandPalettePanel* first = controller.panel();
    controller.hide();
    scheduler.advance(LauncherController::kReleaseHiddenSeconds - 1);
    controller.show();
    EXPECT_EQ(controller.panel(), first) << "a quick return keeps the panel";
    controller.hide();
    // The wait counts from the latest hide. This step ends one second before that limit, and the
    // 1.5 seconds after it pass the limit by half a second.
    scheduler.advance(LauncherController::kReleaseHiddenSeconds - 1);
    ASSERT_TRUE(controller.panel()) << "every hide starts the wait again";
    scheduler.advance(1.5);
    EXPECT_EQ(controller.panel(), nullptr);

    controller.show();
    ASSERT_TRUE(controller.isPanelVisible());
    EXPECT_EQ(controller.model().items().size(), 28u);
    EXPECT_EQ(controller.panel()->geometry(),
              LauncherController::frameIn(QGuiApplication::primaryScreen()->availableGeometry()));
    EXPECT_TRUE(controller.escapeMonitorInstalled());
    press(Qt::Key_Escape, {});
    EXPECT_FALSE(controller.isPanelVisible());
}

TEST_F(LauncherControllerTest, FrameOnSmallAndLargeDisplays) {
    // The full size is 620 by 560, centred across and 56 below the top of the area. On 600 by 500
    // it shrinks to leave 16 on each side, 600 - 32 = 568, and 24 at the bottom, 500 - 56 - 24 =
    // 420. The origin of the area counts too: 24 + 56 = 80 for the second display.
    EXPECT_EQ(LauncherController::frameIn(QRect(0, 0, 600, 500)), QRect(16, 56, 568, 420));
    EXPECT_EQ(LauncherController::frameIn(QRect(0, 24, 1440, 875)), QRect(410, 80, 620, 560));
    EXPECT_EQ(LauncherController::frameIn(QRect(1600, 0, 1280, 1024)), QRect(1600 + 330, 56, 620, 560));
}

TEST_F(LauncherControllerTest, ToggleTwiceHidesAndHandsTheFocusBack) {
    controller.toggle();
    ASSERT_TRUE(controller.isPanelVisible());
    // By now our own window is in front, so the terminal must come from what was noted at the
    // show.
    windows.frontmost = kOurs;
    controller.toggle();
    EXPECT_FALSE(controller.isPanelVisible());
    EXPECT_FALSE(controller.escapeMonitorInstalled());
    ASSERT_EQ(windows.activated.size(), 1u);
    EXPECT_EQ(windows.activated.front(), kTerminal);
}

TEST_F(LauncherControllerTest, EscapeClosesWithTheFocusBackAndOtherKeysReachTheFilter) {
    controller.show();
    press(Qt::Key_N, QStringLiteral("n"));
    EXPECT_EQ(view()->query(), "n");
    EXPECT_TRUE(controller.isPanelVisible());

    // Escape is the palette's even when another window of ours has the keys.
    QWidget other;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // other is no part of the panel, so this works only if Escape is caught across the application
    // while the palette is open.
    QApplication::sendEvent(&other, &escape);
    EXPECT_FALSE(controller.isPanelVisible());
    ASSERT_EQ(windows.activated.size(), 1u);
    EXPECT_EQ(windows.activated.front(), kTerminal);

    // The next show starts over: empty filter.
    controller.show();
    EXPECT_EQ(view()->query(), "");
    controller.hide();
    // Once hidden, Escape is left alone.
    QKeyEvent later(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&other, &later);
    // Two activations, from the first Escape and from hide(); the Escape sent afterwards added
    // none.
    EXPECT_EQ(windows.activated.size(), 2u);
}

TEST_F(LauncherControllerTest, LosingTheFocusClosesWithoutActivatingAnything) {
    controller.show();
    // The user has gone to another program; activating the terminal now would take the focus away
    // from it.
    windows.frontmost = kBrowser;
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(controller.panel(), &deactivate);
    EXPECT_FALSE(controller.isPanelVisible());
    EXPECT_FALSE(controller.escapeMonitorInstalled());
    EXPECT_TRUE(windows.activated.empty());
}

TEST_F(LauncherControllerTest, AnActionWaitsUntilThePreviousProgramIsInFront) {
    // Keeps the fake from moving the terminal to the front when it is activated, so the test
    // decides when that happens.
    windows.activationBringsToFront = false;
    controller.show();
    windows.frontmost = kOurs;
    dismissAndCount();
    EXPECT_FALSE(controller.isPanelVisible());
    ASSERT_EQ(windows.activated.size(), 1u);
    EXPECT_EQ(runs, 0);
    // Checks come every 0.025 s. Three of them find our own program in front; the fourth, after
    // the terminal is back, runs the action.
    scheduler.advance(0.025 * 3);
    EXPECT_EQ(runs, 0);
    windows.frontmost = kTerminal;
    scheduler.advance(0.025);
    EXPECT_EQ(runs, 1);
    scheduler.advance(2);
    EXPECT_EQ(runs, 1) << "exactly once";
}

TEST_F(LauncherControllerTest, AProgramThatNeverComesBackDelaysTheActionByFortyChecks) {
    windows.activationBringsToFront = false;
    controller.show();
    windows.frontmost = kBrowser;
    dismissAndCount();
    // This covers 39 checks; the extra 0.001 keeps rounding from losing the last one. The next
    // step passes 40 * 0.025 = 1 s, where the action runs although the browser is still in front.
    scheduler.advance(0.025 * 39 + 0.001);
    EXPECT_EQ(runs, 0);
    scheduler.advance(0.025);
    EXPECT_EQ(runs, 1);
    // Nothing checks again; only the hidden panel's release still waits.
    scheduler.advance(LauncherController::kReleaseHiddenSeconds);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(LauncherControllerTest, TheActionRunsAtOnceWithoutAProgramToWaitFor) {
    struct Case {
        const char* what;
        std::optional<RunningApplication> frontAtShow;
        bool quits;
    };
    const Case cases[] = {
        {"ours in front", kOurs, false},
        {"nothing in front", std::nullopt, false},
        {"the program quit", kTerminal, true},
    };
    // One controller serves all rows, so the records of the fakes are cleared and the front
    // program is set before each show.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        windows.activated.clear();
        windows.terminatedWindows.clear();
        windows.activationBringsToFront = false;
        windows.frontmost = c.frontAtShow;
        runs = 0;
        controller.show();
        windows.frontmost = kOurs;
        // The terminal was noted at the show but is gone by the time of the dismissal.
        if (c.quits) windows.terminatedWindows.insert(kTerminal.window);
        // The scheduler is not advanced after this, so the action has to run inside the call.
        dismissAndCount();
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(windows.activated.empty()) << "nothing to re-activate";
        EXPECT_FALSE(controller.isPanelVisible());
    }
}

TEST_F(LauncherControllerTest, APendingActionIsDroppedWithTheController) {
    windows.activationBringsToFront = false;
    // make_unique cannot forward a bare brace list, so Services has to be named.
    auto owned = std::make_unique<LauncherController>(
        LauncherController::Services{settings, scheduler, focus, windows, [] { return QPoint(20, 20); }});
    owned->show();
    windows.frontmost = kOurs;
    owned->dismissAndRestoreFocus([this] { ++runs; });
    // The action is still waiting for the terminal. Were the wait to outlive the controller, the
    // steps below would bring the terminal to the front and let it run.
    owned.reset();
    windows.frontmost = kTerminal;
    scheduler.advance(2);
    EXPECT_EQ(runs, 0);
}

TEST_F(LauncherControllerTest, ChoosingATilePassesItsActionAndRefreshesWhileStillOpen) {
    activity.isClickThrough = true;
    controller.show();
    CommandPaletteTile* unlock = view()->grid()->tile("app.unlockClickThrough");
    ASSERT_NE(unlock, nullptr);
    ASSERT_TRUE(unlock->isEnabled());
    // Stands for the effect of the action, which onAction here merely records; the snapshot taken
    // after the dispatch then disables the tile.
    activity.isClickThrough = false;
    QTest::mouseClick(unlock, Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen.front().value, LauncherAction::app(LauncherAppAction::unlockClickThrough).value);
    EXPECT_EQ(snapshots, 2) << "refreshed after the dispatch";
    EXPECT_FALSE(view()->grid()->tile("app.unlockClickThrough")->isEnabled());
    QTest::mouseClick(view()->grid()->tile("app.unlockClickThrough"), Qt::LeftButton);
    EXPECT_EQ(chosen.size(), 1u) << "a disabled tile does nothing";

    // A dispatch that closes the palette gets no refresh.
    controller.onAction = [this](const LauncherAction&) { controller.dismissForAction(); };
    // onAction now hides the panel, so there is nothing left to refresh after the dispatch.
    // dismissForAction also leaves the previous program alone, unlike the close button.
    QTest::mouseClick(view()->grid()->tile("app.settings"), Qt::LeftButton);
    EXPECT_FALSE(controller.isPanelVisible());
    EXPECT_EQ(snapshots, 2);
    EXPECT_TRUE(windows.activated.empty());
}

TEST_F(LauncherControllerTest, TheCloseControlHidesWithTheFocusBack) {
    controller.show();
    // The button hands the focus back as Escape does and does not count as an action.
    QTest::mouseClick(view()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(controller.isPanelVisible());
    ASSERT_EQ(windows.activated.size(), 1u);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(LauncherControllerTest, WithoutASnapshotProviderTheTilesShowNothingOpen) {
    controller.snapshotProvider = nullptr;
    // refresh fills the model even with no panel shown; a missing provider counts as an activity
    // with nothing open.
    controller.refresh();
    EXPECT_EQ(controller.model().items().size(), 28u);
    for (const CommandPaletteItem& item : controller.model().items()) {
        const bool needsSomething = item.id == "app.unlockClickThrough" || item.id == "hotkey.closePin" ||
                                    item.id == "hotkey.closeAllPins" ||
                                    item.id == "hotkey.toggleAnnotation" ||
                                    item.id == "hotkey.toggleClickThrough" || item.id == "hotkey.hideMedia";
        EXPECT_EQ(item.isEnabled, !needsSomething) << item.id.toStdString();
    }
}

TEST_F(LauncherControllerTest, RefreshReadsTheShortcutsAfresh) {
    controller.show();
    AppSettings s = settings.settings();
    // s is a copy, so the controller sees the change only once setSettings has stored it.
    s.setCombo(std::nullopt, HotkeyAction::commandLauncher);
    s.setCombo(std::nullopt, HotkeyAction::placementMode);
    settings.setSettings(s);
    controller.refreshIfVisible();
    EXPECT_EQ(controller.model().launcherShortcut(), "Not set");
    EXPECT_EQ(view()->launcherHint(), QStringLiteral("Not set opens \u00b7 Esc closes"));
    EXPECT_EQ(view()->placementHint(), "Window resizing: hold Not set and move the pointer");
    controller.hide();
    // The snapshot count is the witness: a refresh would ask the provider again.
    const int before = snapshots;
    controller.refreshIfVisible();
    EXPECT_EQ(snapshots, before) << "hidden: no refresh";
}

}  // namespace
}  // namespace tolva
