// x11-layouts: single
//
// The real program's welcome tour and settings window as a user meets them:
// a first start opens the tour, Return walks through its three steps and
// finishes it (the flag is on disk and the window gone), a second start
// leaves it closed; going through every settings section writes nothing.
// Photographs go to artefacts/welcome-*.png and settings-window.png.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "core/app_settings.h"
#include "platform/linux/ini_defaults_store.h"
#include "support/settings_store.h"
#include "x11/support/foreign_window.h"
#include "x11/support/screenshot_artefacts.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

// The visible window with this exact title; 0 when none.
std::uint32_t visibleWindow(const QString& title) {
    QProcess p;
    p.start("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
    p.waitForFinished(5000);
    return p.readAllStandardOutput().trimmed().split('\n').first().toUInt();
}

QByteArray settingsFileBytes() {
    QFile f(IniDefaultsStore::standardPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool storedOnboardingDone() {
    const QVariant v = IniDefaultsStore().value(SettingsStore::settingsKey);
    return v.toByteArray().contains("\"hasCompletedOnboarding\":true");
}

TEST(WelcomeWindowX11Test, FirstStartOpensTheTourAndFinishingRecordsIt) {
    QFile::remove(IniDefaultsStore::standardPath());
    {
        TarnwickProcess app;
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.waitForOutput("Welcome step 1 of 3", 10000)) << app.output().toStdString();
        std::uint32_t window = 0;
        ASSERT_TRUE(waitUntil([&] { return (window = visibleWindow("Welcome to Tarnwick")) != 0; }, 10000));
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; })) << "the tour opens in front";
        photographDesktop("welcome-1.png");
        for (int step = 2; step <= 3; ++step) {
            ASSERT_TRUE(xdotool(args({"key", "--clearmodifiers", "Return"})));
            ASSERT_TRUE(app.waitForOutput(QStringLiteral("Welcome step %1 of 3").arg(step)))
                << app.output().toStdString();
            photographDesktop(QStringLiteral("welcome-%1.png").arg(step));
        }
        EXPECT_FALSE(storedOnboardingDone());
        ASSERT_TRUE(xdotool(args({"key", "--clearmodifiers", "Return"})));
        EXPECT_TRUE(waitUntil([] { return storedOnboardingDone(); }))
            << "Get Started writes the flag at once";
        EXPECT_TRUE(waitUntil([] { return visibleWindow("Welcome to Tarnwick") == 0; }))
            << "and closes the tour";
        ASSERT_TRUE(app.terminate(2000));
    }
    TarnwickProcess again;
    ASSERT_TRUE(again.start());
    ASSERT_TRUE(again.waitForOutput("Started Tarnwick", 10000));
    EXPECT_FALSE(again.output().contains("Welcome step")) << again.output().toStdString();
    EXPECT_EQ(visibleWindow("Welcome to Tarnwick"), 0u);
    ASSERT_TRUE(again.terminate(2000));
}

TEST(WelcomeWindowX11Test, GoingThroughEverySettingsSectionWritesNothing) {
    seedSettings();
    const QByteArray before = settingsFileBytes();
    ASSERT_FALSE(before.isEmpty());
    TarnwickProcess app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForOutput("Started Tarnwick", 10000)) << app.output().toStdString();
    // A plain second launch opens the settings.
    EXPECT_EQ(TarnwickProcess::runOnce({}), 0);
    std::uint32_t window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = visibleWindow("Tarnwick Settings")) != 0; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }));
    photographDesktop("settings-window.png");
    // The keyboard walks the sidebar from General: Tab goes to the next
    // section, Space opens it.
    for (int section = 2; section <= 11; ++section) {
        ASSERT_TRUE(xdotool(args({"key", "--clearmodifiers", "Tab"})));
        ASSERT_TRUE(xdotool(args({"key", "--clearmodifiers", "space"})));
        ASSERT_TRUE(app.waitForOutput(QStringLiteral("Settings section %1 of 11").arg(section)))
            << app.output().toStdString();
        if (section == 10) photographDesktop("settings-shortcuts-pane.png");
    }
    photographDesktop("settings-about.png");
    ASSERT_TRUE(app.terminate(2000));
    EXPECT_EQ(settingsFileBytes(), before) << app.output().toStdString();
}

}  // namespace
}  // namespace tolva::test
