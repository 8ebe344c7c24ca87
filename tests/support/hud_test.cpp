/*
 * Drives the HUD toast through a FakeScheduler, so that time passes only when a test calls
 * advance, and checks message, timers, geometry and window flags between the steps. The fixture's
 * clock is declared before the toast that refers to it and so outlives it. One more test covers
 * the end of a process: it starts this same executable again with an environment variable set, and
 * a static initializer that finds the variable shows a toast, tears the application down and exits
 * before main.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QWidget>

#include "platform/fake/fake_scheduler.h"
#include "support/hud.h"

namespace tolva {
namespace {

constexpr const char* kEndWithToastVariable = "TOLVA_HUD_TEST_END_WITH_TOAST";

// Run again as its own program: a toast owned by the application object, as
// the shared one is, is up when the application goes.
[[maybe_unused]] const bool kEndsWithToast = [] {
    // Unset or empty means an ordinary test run, which goes on to main.
    if (qEnvironmentVariableIsEmpty(kEndWithToastVariable)) return false;
    // Has to come before the QApplication below, whose constructor chooses the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and the argv pointer, so both must outlive it.
    static int argc = 1;
    static char name[] = "hud_test";
    static char* argv[] = {name, nullptr};
    {
        // Declared before app and so destroyed after it: the toast that app deletes as its child
        // goes while its scheduler still exists.
        FakeScheduler clock;
        QApplication app(argc, argv);
        auto* hud = new HUD(
            clock, [] { return true; }, [] { return QPoint(5, 5); }, &app);
        // The clock is not advanced, so the 5 s never run out and the toast is still up when the
        // block ends.
        hud->show(QStringLiteral("Copied"), 5, 0.2);
    }
    // Reached only when the teardown came through. _Exit skips static destructors and exit
    // handlers, so the 0 speaks for that teardown alone.
    std::_Exit(0);
}();

class HUDTest : public ::testing::Test {
protected:
    FakeScheduler clock;
    HUD hud{clock, [] { return true; }, [] { return QPoint(5, 5); }};
};

TEST_F(HUDTest, StaysForItsTimeThenFadesOutAndLeaves) {
    hud.show(QStringLiteral("Pinned"), 1.6, 0.18);
    EXPECT_TRUE(hud.isOnScreen());
    EXPECT_EQ(hud.message(), QStringLiteral("Pinned"));
    clock.advance(1.59);
    EXPECT_TRUE(hud.hasPendingHide());
    clock.advance(0.02);  // the time is up: fading
    EXPECT_FALSE(hud.hasPendingHide());
    EXPECT_TRUE(hud.isOnScreen());
    clock.advance(0.15);  // 1.76: the fade ends at 1.78
    EXPECT_TRUE(hud.isOnScreen());
    clock.advance(0.03);
    EXPECT_FALSE(hud.isOnScreen());
}

TEST_F(HUDTest, AnEmptyMessageChangesNothingNotEvenTheTimer) {
    hud.show(QStringLiteral("Copied"), 1.0, 0.1);
    clock.advance(0.5);
    // Taken as a real message, this would restart the timer at 10 s and store a 10 s fade.
    hud.show(QString(), 10, 10);
    EXPECT_EQ(hud.message(), QStringLiteral("Copied"));
    EXPECT_DOUBLE_EQ(hud.fadeOutDuration(), 0.1);
    // Now at 1.21 s, past the first toast's 1.0 + 0.1.
    clock.advance(0.6 + 0.11);
    EXPECT_FALSE(hud.isOnScreen());
}

TEST_F(HUDTest, ASecondMessageReplacesTheFirstAndOnlyItsTimerCounts) {
    hud.show(QStringLiteral("short"), 1.0, 0.1);
    const int firstWidth = hud.panelGeometry().width();
    clock.advance(0.5);
    hud.show(QStringLiteral("a much longer second message"), 3.0, 0.1);
    EXPECT_EQ(hud.message(), QStringLiteral("a much longer second message"));
    EXPECT_GT(hud.panelGeometry().width(), firstWidth);
    // At 2.5 s: the first toast would have gone at 1.1, the second one's hide is due at 0.5 + 3.0
    // = 3.5.
    clock.advance(2.0);  // well past the first toast's time
    EXPECT_TRUE(hud.isOnScreen());
    EXPECT_TRUE(hud.hasPendingHide());
    clock.advance(1.0 + 0.11);
    EXPECT_FALSE(hud.isOnScreen());
}

TEST_F(HUDTest, AMessageDuringTheFadeOutStaysForItsOwnTime) {
    hud.show(QStringLiteral("first"), 1.0, 0.5);
    clock.advance(1.1);  // fading out until 1.5
    hud.show(QStringLiteral("second"), 2.0, 0.2);
    clock.advance(0.5);  // the first fade ends: the new toast stays
    EXPECT_TRUE(hud.isOnScreen());
    EXPECT_EQ(hud.message(), QStringLiteral("second"));
    clock.advance(1.45);  // 3.05: its own hide starts at 3.1
    EXPECT_TRUE(hud.hasPendingHide());
    // At 3.36 s, past 3.1 + 0.2.
    clock.advance(0.1 + 0.21);
    EXPECT_FALSE(hud.isOnScreen());
}

TEST_F(HUDTest, TheFadeOutLastsAtLeastOneHundredthOfASecond) {
    const struct {
        double given;
        // NaN compares false with everything, so a bare "less than the minimum" test would let it
        // through.
        double expected;
    } cases[] = {{0.3, 0.3}, {0.0, 0.01}, {-2, 0.01}, {std::numeric_limits<double>::quiet_NaN(), 0.01}};
    for (const auto& c : cases) {
        hud.show(QStringLiteral("x"), 1, c.given);
        EXPECT_DOUBLE_EQ(hud.fadeOutDuration(), c.expected) << c.given;
    }
}

TEST_F(HUDTest, HideEndsALongToastWithThatToastsFade) {
    hud.show(QStringLiteral("Recognizing text…"), 120, 0.3);
    hud.show(QString(), 1, 5);  // ignored: keeps the 0.3 s fade
    clock.advance(4);
    hud.hide();
    EXPECT_FALSE(hud.hasPendingHide());
    clock.advance(0.29);
    EXPECT_TRUE(hud.isOnScreen());
    clock.advance(0.02);
    EXPECT_FALSE(hud.isOnScreen());
    EXPECT_EQ(clock.pendingCount(), 0u);  // the 120 s timer is gone too
}

TEST_F(HUDTest, HideWithNothingOnScreenOnlyCancels) {
    hud.hide();
    // The panel is made by show, so a hide before the first one must not create it.
    EXPECT_EQ(hud.panelWidget(), nullptr);
    EXPECT_EQ(clock.pendingCount(), 0u);
    hud.show(QStringLiteral("x"), 0.5, 0.1);
    // Past 0.5 + 0.1, so the toast has left by itself; the next hide must not start another fade,
    // which would count as pending.
    clock.advance(1);
    hud.hide();
    EXPECT_FALSE(hud.isOnScreen());
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(HUDTest, TheToastIsOneLineSizedToItsTextAtTheTopOfTheScreen) {
    hud.show(QStringLiteral("Saved"), 1, 0.1);
    const QRect small = hud.panelGeometry();
    EXPECT_EQ(small.height(), 30);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect usable = QGuiApplication::primaryScreen()->availableGeometry();
    // The top edge follows the usable area, the horizontal centre the whole screen.
    EXPECT_EQ(small.top(), usable.top() + 18);
    // Integer centres round, so one pixel of difference is allowed.
    EXPECT_LE(std::abs(small.center().x() - screen.center().x()), 1);

    // A message longer than the screen is wide gives a toast wider than it.
    hud.show(QString(400, QLatin1Char('W')), 1, 0.1);
    EXPECT_GT(hud.panelGeometry().width(), screen.width());
    EXPECT_EQ(hud.panelGeometry().height(), 30);
}

TEST_F(HUDTest, TheToastNeverTakesFocusOrInput) {
    hud.show(QStringLiteral("x"), 1, 0.1);
    const Qt::WindowFlags flags = hud.panelWidget()->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_TRUE(hud.panelWidget()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(hud.panelWidget()->accessibleName(), QStringLiteral("x"));
}

// The program's toast belongs to the application object and so goes after
// the application has closed its windows down; its window must not take the
// process down then.
TEST(HUDLifetimeTest, AToastUpWhenTheApplicationGoesEndsTheProcessCleanly) {
    for (int run = 0; run < 3; ++run) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kEndWithToastVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        // A child that hangs fails here after 20 s instead of holding up the run.
        ASSERT_TRUE(child.waitForFinished(20000));
        // A crash shows in the exit status; the exit code has a meaning only after a normal exit.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "run " << run;
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    }
}

}  // namespace
}  // namespace tolva
