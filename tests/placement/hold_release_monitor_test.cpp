/*
 * Drives a HoldReleaseMonitor with a fake keyboard and a fake scheduler to pin down when the end
 * of a held shortcut is reported. A release can reach the monitor in two ways: through handleKey,
 * which reports at once, or through polling the keyboard as the scheduler advances, which waits
 * out a grace period after start(). Both paths end in the same callback, and the tests count its
 * calls to show that one hold gives at most one report.
 */
#include <gtest/gtest.h>

#include "placement/hold_release_monitor.h"
#include "platform/fake/fake_keyboard_state.h"
#include "platform/fake/fake_scheduler.h"

namespace tolva {
namespace {

constexpr std::uint32_t kKeyP = 35;
const ModifierSet kControlOption = ModifierSet::control | ModifierSet::option;

// Kept apart from the fixture so that the table test can build a fresh monitor for each case. The
// monitor is declared last because it is given the keyboard and the scheduler, and so it is
// destroyed before them.
struct HoldReleaseMonitorTestRig {
    HoldReleaseMonitorTestRig() {
        keyboard.down = {kKeyP};
        keyboard.modifiers = kControlOption;
    }
    void keyUp(std::uint32_t key, bool repeat = false) {
        // A repeated up leaves the key in the down set, so the event and the keyboard state both
        // say that the hold goes on.
        if (!repeat) keyboard.down.erase(key);
        monitor.handleKey(false, FakeKeyboardState::scanCode(key), repeat, false);
    }
    void modifierChange(ModifierSet now) {
        // The event carries no modifiers, so the new state must be in the keyboard before
        // handleKey can look it up.
        keyboard.modifiers = now;
        monitor.handleKey(false, 50, false, true);
    }

    FakeKeyboardState keyboard;
    FakeScheduler scheduler;
    int releases = 0;
    HoldReleaseMonitor monitor{KeyCombo(kKeyP, kControlOption), [this] { ++releases; }, keyboard, scheduler};
};

class HoldReleaseMonitorTest : public ::testing::Test, public HoldReleaseMonitorTestRig {};

TEST_F(HoldReleaseMonitorTest, KeyEventsReportAReleaseAtOnce) {
    const struct {
        const char* story;
        std::function<void(HoldReleaseMonitorTestRig&)> act;
        int releases;
    } cases[] = {
        {"the letter goes up, modifiers held", [](HoldReleaseMonitorTestRig& t) { t.keyUp(kKeyP); }, 1},
        {"Alt goes up first", [](HoldReleaseMonitorTestRig& t) { t.modifierChange(ModifierSet::control); },
         1},
        {"Shift added",
         [](HoldReleaseMonitorTestRig& t) { t.modifierChange(kControlOption | ModifierSet::shift); }, 0},
        {"another key goes up", [](HoldReleaseMonitorTestRig& t) { t.keyUp(0); }, 0},
        {"auto-repeat up flagged by the event", [](HoldReleaseMonitorTestRig& t) { t.keyUp(kKeyP, true); },
         0},
        {"auto-repeat up while the server holds the key",
         [](HoldReleaseMonitorTestRig& t) {
             // Bypasses keyUp, which would erase the key: with the repeat flag false, only the
             // keyboard state shows that the key is still held.
             t.monitor.handleKey(false, FakeKeyboardState::scanCode(kKeyP), false, false);
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        HoldReleaseMonitorTestRig t;
        t.monitor.start();
        c.act(t);
        EXPECT_EQ(t.releases, c.releases);
    }
}

TEST_F(HoldReleaseMonitorTest, PollingReportsAfterTheGracePeriodAndHoldsWhileKeysAreDown) {
    monitor.start();
    // Held for two seconds, repeating: nothing.
    for (int i = 0; i < 66; ++i) scheduler.advance(0.03);
    EXPECT_EQ(releases, 0);
    keyboard.down.clear();
    scheduler.advance(0.03);
    EXPECT_EQ(releases, 1);
    for (int i = 0; i < 10; ++i) scheduler.advance(0.03);
    EXPECT_EQ(releases, 1) << "once";
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(HoldReleaseMonitorTest, AReleaseWithoutEventsEarlyOnIsReportedAtTheFirstTickAfterTheGrace) {
    monitor.start();
    scheduler.advance(0.03);  // first tick: the key reads as pressed
    scheduler.advance(0.02);
    keyboard.down.clear();
    keyboard.modifiers = {};
    scheduler.advance(0.03);  // 0.08: still in the grace period
    scheduler.advance(0.03);  // 0.11
    EXPECT_EQ(releases, 0);
    scheduler.advance(0.03);  // 0.14
    EXPECT_EQ(releases, 1);
}

TEST_F(HoldReleaseMonitorTest, ALetterLetGoBeforeTheFirstTickWaitsForTheModifiers) {
    // The monitor never sees this key down, so its absence proves nothing and the hold lasts until
    // a modifier goes up.
    keyboard.down.clear();
    monitor.start();
    for (int i = 0; i < 20; ++i) scheduler.advance(0.03);
    EXPECT_EQ(releases, 0) << "the key state is not trusted; modifiers keep the hold";
    keyboard.modifiers = ModifierSet::option;
    scheduler.advance(0.03);
    EXPECT_EQ(releases, 1);
}

TEST_F(HoldReleaseMonitorTest, EverythingLetGoBeforeStartIsReportedAtTheFirstTickAfterTheGrace) {
    keyboard.down.clear();
    keyboard.modifiers = {};
    monitor.start();
    scheduler.advance(0.09);
    EXPECT_EQ(releases, 0);
    scheduler.advance(0.03);
    EXPECT_EQ(releases, 1);
}

TEST_F(HoldReleaseMonitorTest, AnEventAndAPollSeeingTheSameReleaseReportOnceAndStopEndsAll) {
    monitor.start();
    // 0.15 is past the grace period, so the event and the later polls could each report this
    // release.
    scheduler.advance(0.15);
    keyUp(kKeyP);
    scheduler.advance(0.1);
    EXPECT_EQ(releases, 1);

    HoldReleaseMonitor stopped(
        KeyCombo(kKeyP, kControlOption), [this] { ++releases; }, keyboard, scheduler);
    stopped.start();
    stopped.stop();
    stopped.stop();
    keyboard.down.clear();
    keyboard.modifiers = {};
    stopped.handleKey(false, FakeKeyboardState::scanCode(kKeyP), false, false);
    scheduler.advance(1);
    EXPECT_EQ(releases, 1);
}

}  // namespace
}  // namespace tolva
