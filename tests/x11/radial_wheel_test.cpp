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
#include "x11/support/tarnwick_process.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

void seedSettings() {
    FakeScheduler clock;
    IniDefaultsStore defaults;
    SettingsStore store(defaults, clock);
    AppSettings settings = store.settings();
    settings.hasCompletedOnboarding = true;
    store.setSettings(settings);
    store.write();
}

QString xdotoolOutput(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool windowVisible(const QString& title) {
    return !xdotoolOutput({"search", "--onlyvisible", "--name", "^" + title + "$"}).isEmpty();
}

void keepScreenshot(const QString& name) {
    const QString shot = QDir(QString::fromLocal8Bit(std::getenv("TOLVA_BUILD_DIR")))
                             .filePath(QStringLiteral("artefacts/") + name);
    QDir().mkpath(QFileInfo(shot).absolutePath());
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot});
}

class RadialWheelTest : public ::testing::Test {
protected:
    void SetUp() override {
        seedSettings();
        // Auto-repeat on, as on a desktop.
        QProcess::execute(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("rate"),
                                                   QStringLiteral("200"), QStringLiteral("30")});
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitForOutput(QStringLiteral("Started Tarnwick"), 10000))
            << program.output().toStdString();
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
    keepScreenshot(QStringLiteral("radial-wheel-open.png"));
    // Up and to the left, beyond the dead zone: the notepad's tile.
    pointAt(700, 350, QStringLiteral("notes"));
    keepScreenshot(QStringLiteral("radial-wheel-notes.png"));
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
