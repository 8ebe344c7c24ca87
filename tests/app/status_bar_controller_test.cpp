/*
 * Drives a StatusBarController against a fake scheduler and a fake window system, so nothing timed
 * happens until a test calls advance(). The controller asks a callback for its settings, reads its
 * public state when the menu opens or the tooltip is refreshed, and reports clicks through
 * optional callbacks. Tests open and close the menu by emitting aboutToShow and aboutToHide
 * themselves, so no real tray has to show it. Log output is caught in one list shared by the whole
 * file, which has to be cleared before lines are counted.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include "app/status_bar_controller.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/fake/fake_window_system.h"

namespace tolva {
namespace {

// At file scope because a Qt message handler is a plain function pointer and cannot capture the
// fixture.
QStringList messages;

void collect(QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; }

class StatusBarControllerTest : public ::testing::Test {
protected:
    // The fixture's members, the controller included, are built before this runs, so lines logged
    // by their constructors are not collected.
    void SetUp() override {
        messages.clear();
        previousHandler_ = qInstallMessageHandler(collect);
    }
    void TearDown() override { qInstallMessageHandler(previousHandler_); }

    static StatusMenuSettings settings() {
        StatusMenuSettings s;
        // Every action is without a shortcut, so the tests here do not depend on the default key
        // combinations.
        s.combo = [](HotkeyAction) -> std::optional<KeyCombo> { return std::nullopt; };
        return s;
    }

    // Opens the menu the way the tray does, and returns the action titled so.
    QAction* openAndFind(StatusBarController& c, const QString& title) {
        // Opening refills the menu, so use the action found by the latest call and not one kept
        // from an earlier opening.
        emit c.menu()->aboutToShow();
        // Searches in menu order and one submenu level deep. A row's own title is compared before
        // its submenu is entered, and the first match wins.
        for (QAction* a : c.menu()->actions()) {
            if (a->text() == title) return a;
            if (a->menu()) {
                for (QAction* inner : a->menu()->actions()) {
                    if (inner->text() == title) return inner;
                }
            }
        }
        return nullptr;
    }

    // The controller is declared last because it is given the three members above. It is therefore
    // built after them and destroyed before them.
    FakeScheduler scheduler;
    FakeWindowSystem windows;
    std::vector<CapturePreset> presets;
    // Runs anew whenever the controller asks for settings, so a change to presets shows up at the
    // next request without telling the controller.
    StatusBarController controller{[this] {
                                       StatusMenuSettings s = settings();
                                       s.presets = presets;
                                       return s;
                                   },
                                   scheduler, windows};

private:
    QtMessageHandler previousHandler_ = nullptr;
};

TEST_F(StatusBarControllerTest, VisibilityCheckRecreatesTheIconOnceAtMost) {
    struct Case {
        const char* name;
        std::vector<bool> onScreenAnswers;  // one per check
        // How often isOnScreen should be asked. The icon is recreated between two checks, so the
        // expected number of recreations is checks - 1.
        int checks;
        QString finalName;
        int errorLines;
    };
    const Case cases[] = {
        {"shown at once", {true}, 1, StatusBarController::autosaveName, 0},
        {"shown after the recreation", {false, true}, 2, StatusBarController::recoveredAutosaveName, 0},
        {"never shown", {false, false}, 2, StatusBarController::recoveredAutosaveName, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // A clock for each case keeps pendingCount() down to the tasks of this one tray.
        FakeScheduler clock;
        StatusBarController tray([] { return settings(); }, clock, windows);
        std::size_t asked = 0;
        tray.isOnScreen = [&](const QSystemTrayIcon&) {
            return asked < c.onScreenAnswers.size() ? c.onScreenAnswers[asked++] : false;
        };
        tray.install();
        QSystemTrayIcon* first = tray.trayIcon();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->objectName(), StatusBarController::autosaveName);
        tray.install();  // a second call changes nothing
        EXPECT_EQ(tray.trayIcon(), first);
        // One task is waiting, the first visibility check. A second one would mean that the
        // repeated install() had scheduled its own.
        EXPECT_EQ(clock.pendingCount(), 1u);

        // The first check falls due after 2.4 and no later than 2.5 seconds.
        clock.advance(2.4);
        EXPECT_EQ(asked, 0u);
        clock.advance(0.1);
        EXPECT_EQ(asked, 1u);
        // At 3.9 seconds in total a second check must still be waiting. The long advance below
        // then lets it run.
        clock.advance(1.4);
        EXPECT_EQ(asked, 1u);
        clock.advance(60);
        EXPECT_EQ(asked, static_cast<std::size_t>(c.checks));
        // Nothing is left waiting, so a tray that never shows the icon is not retried forever.
        EXPECT_EQ(clock.pendingCount(), 0u);
        EXPECT_EQ(tray.trayIcon()->objectName(), c.finalName);
        // The menu has to be attached again when the icon is recreated, or the new icon would open
        // nothing.
        EXPECT_EQ(tray.trayIcon()->contextMenu(), tray.menu());
        EXPECT_EQ(messages.filter("Recreated the tray icon after no tray showed it").size(), c.checks - 1);
        EXPECT_EQ(messages.filter("No tray shows the tray icon after a retry").size(), c.errorLines);
    }
}

TEST_F(StatusBarControllerTest, TooltipFollowsPinsAndDrawing) {
    controller.refreshTooltip();  // before install: nothing to set, no crash
    controller.install();
    EXPECT_EQ(controller.trayIcon()->toolTip(), "Tarnwick");
    controller.state.pinCount = 3;
    EXPECT_EQ(controller.trayIcon()->toolTip(), "Tarnwick");  // only on refresh
    controller.refreshTooltip();
    EXPECT_EQ(controller.trayIcon()->toolTip(), QStringLiteral("Tarnwick — 3 pins floating"));
    // pinCount is still 3 here, so this also shows that drawing takes precedence over the pins in
    // the tooltip.
    controller.state.screenDrawActive = true;
    controller.refreshTooltip();
    EXPECT_EQ(controller.trayIcon()->toolTip(), QStringLiteral("Tarnwick — screen drawing"));
}

TEST_F(StatusBarControllerTest, MenuIsRebuiltAtEveryOpeningAndRunsItsCallbacks) {
    controller.install();
    int snips = 0;
    controller.onSnip = [&] { ++snips; };
    std::vector<QUuid> ran;
    controller.onRunCapturePreset = [&](const CapturePreset& p) { ran.push_back(p.id); };

    QAction* snip = openAndFind(controller, "Snip and Pin");
    ASSERT_NE(snip, nullptr);
    snip->trigger();
    EXPECT_EQ(snips, 1);
    // An unset callback does nothing.
    QAction* notes = openAndFind(controller, "Show Notes");
    ASSERT_NE(notes, nullptr);
    notes->trigger();
    EXPECT_EQ(openAndFind(controller, "Close All Pins")->isEnabled(), false);

    // The next opening shows the new state and the presets stored since.
    controller.state.notesOpen = true;
    controller.state.pinCount = 2;
    CapturePreset preset;
    preset.id = QUuid::createUuid();
    preset.name = "Chart";
    presets = {preset};
    // The row changes its title with the state, so the old title must be gone.
    EXPECT_EQ(openAndFind(controller, "Show Notes"), nullptr);
    ASSERT_NE(openAndFind(controller, "Hide Notes"), nullptr);
    EXPECT_TRUE(openAndFind(controller, "Close All Pins")->isEnabled());
    // Two pins are floating as well, so the notes line also has to come above the pins line.
    EXPECT_EQ(controller.menu()->actions().first()->text(), "Notes open");
    EXPECT_FALSE(controller.menu()->actions().first()->isEnabled());
    QAction* chart = openAndFind(controller, "Chart");
    ASSERT_NE(chart, nullptr);
    presets.clear();  // the item runs the copy taken when the menu was built
    chart->trigger();
    EXPECT_EQ(ran, std::vector<QUuid>{preset.id});
    EXPECT_EQ(openAndFind(controller, "Chart"), nullptr);
}

// The program in front is noted when the menu opens. It is activated again a short time after the
// menu closes, unless it is ours, has quit, or one of our windows has the keyboard by then.
TEST_F(StatusBarControllerTest, FocusReturnsToTheProgramInFrontWhenTheMenuCloses) {
    const RunningApplication editor{0x400001, 77, "editor"};
    // Its process id is what marks this program as our own.
    const RunningApplication self{0x600001, FakeWindowSystem::kOwnPid, "tarnwick"};
    struct Case {
        const char* name;
        RunningApplication front;
        bool quitBeforeClose;
        bool ourWindowTakesFocus;
        bool activated;
    };
    const Case cases[] = {
        {"another program", editor, false, false, true},
        {"our own window was in front", self, false, false, false},
        {"the program quit", editor, true, false, false},
        {"a window of ours took the keyboard", editor, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindowSystem ws;
        FakeScheduler clock;
        StatusBarController tray([] { return settings(); }, clock, ws);
        bool ourWindow = false;
        tray.ownWindowKeepsFocus = [&] { return ourWindow; };
        tray.install();
        clock.advance(10);  // past the visibility checks

        ws.frontmost = c.front;
        emit tray.menu()->aboutToShow();
        if (c.quitBeforeClose) ws.terminatedWindows.insert(c.front.window);
        emit tray.menu()->aboutToHide();
        // Set after the menu has closed, so the case passes only if the controller asks when the
        // delay ends and not at the closing itself.
        ourWindow = c.ourWindowTakesFocus;
        // The delay ends after 0.11 and no later than 0.12 seconds.
        clock.advance(0.11);
        EXPECT_TRUE(ws.activated.empty());
        clock.advance(0.01);
        EXPECT_EQ(ws.activated.size(), c.activated ? 1u : 0u);
        if (c.activated) {
            EXPECT_EQ(ws.activated.front(), c.front);
        }

        // A second closing without an opening re-activates nothing.
        emit tray.menu()->aboutToHide();
        clock.advance(1);
        EXPECT_EQ(ws.activated.size(), c.activated ? 1u : 0u);
    }
}

}  // namespace
}  // namespace tolva
