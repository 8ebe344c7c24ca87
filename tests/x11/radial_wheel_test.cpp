// x11-layouts: side
// The action wheel end to end with the real program: Ctrl+Alt held alone
// with xdotool opens the wheel at the pointer after the delay, and letting
// go of Alt over a tile runs that action; a key or a click while holding
// closes it with nothing run; a quick Ctrl+Alt+S still snips and never shows
// the wheel. Keeps screenshots of the wheel in build/test/artefacts.
#include <cstdlib>

#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>

#include "core/app_settings.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/linux/ini_defaults_store.h"
#include "support/settings_store.h"
#include "x11/support/foreign_window.h"
#include "x11/support/screenshot_artefacts.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

bool windowVisible(const QString& title) {
    return !xdotoolOutput({"search", "--onlyvisible", "--name", "^" + title + "$"}).isEmpty();
}

class RadialWheelTest : public ::testing::Test {
protected:
    void SetUp() override {
        seedSettings();
        useDesktopKeyRepeat();
        ASSERT_TRUE(program.startAndWaitUntilStarted()) << program.output().toStdString();
        // Something to see through the wheel.
        backdrop = ForeignWindow::spawn(QStringLiteral("Under the wheel"), QRect(300, 150, 900, 600));
        ASSERT_TRUE(backdrop);
    }
    void TearDown() override { xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt")}); }

    int count(const QString& line) { return program.output().count(line); }
    // Holds Ctrl and Alt with the pointer at (x, y) until the wheel is up.
    void holdCtrlAlt(int x, int y) {
        ASSERT_TRUE(xdotool(args({"mousemove", x, y})));
        const int shown = count(QStringLiteral("Action wheel shown"));
        ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")}));
        ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("alt")}));
        ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("Action wheel shown")) > shown; }, 5000))
            << program.output().toStdString();
    }
    void pointAt(int x, int y, const QString& action) {
        const QString line = QStringLiteral("Action wheel points at ") + action;
        const int before = count(line);
        ASSERT_TRUE(xdotool(args({"mousemove", x, y})));
        ASSERT_TRUE(waitUntil([&] { return count(line) > before; })) << program.output().toStdString();
    }

    TarnwickProcess program;
    std::unique_ptr<ForeignWindow> backdrop;
};

TEST_F(RadialWheelTest, HoldingCtrlAltOpensTheWheelAtThePointerAndLettingGoOverATileRunsIt) {
    holdCtrlAlt(800, 450);
    EXPECT_TRUE(program.output().contains(QStringLiteral("Action wheel shown at 800,450")))
        << program.output().toStdString();
    EXPECT_TRUE(windowVisible(QStringLiteral("Action wheel")));
    photographDesktop(QStringLiteral("radial-wheel-open.png"));
    // Up and to the left, beyond the dead zone: the notepad's tile.
    pointAt(700, 350, QStringLiteral("notes"));
    photographDesktop(QStringLiteral("radial-wheel-notes.png"));
    // Held with auto-repeat on, the wheel stays.
    EXPECT_FALSE(program.waitForOutput(QStringLiteral("Action wheel closed"), 1500));
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("alt")}));
    EXPECT_TRUE(program.waitForOutput(QStringLiteral("Action wheel runs notes")));
    EXPECT_TRUE(program.waitForOutput(QStringLiteral("Action wheel closed")));
    EXPECT_TRUE(waitUntil([] { return windowVisible(QStringLiteral("Notes")); }, 10000));
    EXPECT_FALSE(windowVisible(QStringLiteral("Action wheel")));
}

TEST_F(RadialWheelTest, AnotherKeyOrAClickWhileHoldingClosesTheWheelWithNothingRun) {
    for (const QStringList& press : {QStringList{"key", "y"}, QStringList{"click", "1"}}) {
        holdCtrlAlt(800, 450);
        pointAt(800, 250, QStringLiteral("snip"));
        const int closed = count(QStringLiteral("Action wheel closed"));
        ASSERT_TRUE(xdotool(press));
        EXPECT_TRUE(waitUntil([&] { return count(QStringLiteral("Action wheel closed")) > closed; }))
            << press.join(' ').toStdString();
        ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt")}));
    }
    EXPECT_FALSE(program.waitForOutput(QStringLiteral("Selection overlay holds the keyboard."), 1000));
    EXPECT_FALSE(program.output().contains(QStringLiteral("Action wheel runs")));
}

TEST_F(RadialWheelTest, AQuickCtrlAltSSnipsAndNeverShowsTheWheel) {
    ASSERT_TRUE(xdotool(args({"mousemove", 800, 450})));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")}));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Selection overlay holds the keyboard."), 10000))
        << program.output().toStdString();
    EXPECT_FALSE(program.waitForOutput(QStringLiteral("Action wheel"), 1500))
        << program.output().toStdString();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(program.waitForOutput(QStringLiteral("Selection overlay dismissed.")));
}

}  // namespace
}  // namespace tolva::test
