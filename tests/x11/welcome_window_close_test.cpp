// x11-layouts: single
// x11-wms: openbox i3
//
// The welcome tour can be closed without finishing it, also where the window
// manager draws no close button (i3): by Escape, and by the window manager's
// own close. Either way the tour is not recorded as done.
#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>

#include "core/app_settings.h"
#include "platform/linux/ini_defaults_store.h"
#include "support/settings_store.h"
#include "x11/support/foreign_window.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

std::uint32_t visibleWindow(const QString& title) {
    return xdotoolOutput({"search", "--onlyvisible", "--name", "^" + title + "$"})
        .section('\n', 0, 0)
        .toUInt();
}

bool storedOnboardingDone() {
    return IniDefaultsStore()
        .value(SettingsStore::settingsKey)
        .toByteArray()
        .contains("\"hasCompletedOnboarding\":true");
}

// Starts the program without settings, so that it opens the welcome tour,
// and waits until the tour's window is active and the program has seen it
// take the keyboard; `window` is that window.
void startWithTheTour(TarnwickProcess& app, std::uint32_t& window) {
    QFile::remove(IniDefaultsStore::standardPath());
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForOutput("Welcome step 1 of 3", 10000)) << app.output().toStdString();
    ASSERT_TRUE(waitFor([&] {
        window = visibleWindow(QStringLiteral("Welcome to Tarnwick"));
        return window != 0 && activeWindow() == window;
    })) << app.output().toStdString();
    // The window manager may make the window active before the toolkit has
    // seen it mapped, and the toolkit then still asks for its activation: a
    // minimise sent before that request would be undone by it, the window
    // coming back before the program ever saw it minimised. By the time the
    // program sees the keyboard come, the request has gone out.
    ASSERT_TRUE(app.waitForOutput("a window of ours has the keyboard", 10000)) << app.output().toStdString();
}

TEST(WelcomeWindowCloseX11Test, EscapeAndTheWindowManagersCloseCloseTheTour) {
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape" : "the window manager's close");
        TarnwickProcess app;
        std::uint32_t window = 0;
        ASSERT_NO_FATAL_FAILURE(startWithTheTour(app, window));
        if (byEscape) {
            ASSERT_TRUE(xdotool(args({"key", "Escape"})));
        } else {
            ASSERT_EQ(QProcess::execute(QStringLiteral("wmctrl"), {"-i", "-c", QString::number(window)}), 0);
        }
        EXPECT_TRUE(waitFor([] { return visibleWindow(QStringLiteral("Welcome to Tarnwick")) == 0; }))
            << app.output().toStdString();
        EXPECT_FALSE(storedOnboardingDone());
        ASSERT_TRUE(app.terminate(2000));
    }
}

// The tour's window has a fixed size and asks for no minimise button; where
// the window manager minimises it all the same (openbox), it is back at once.
TEST(WelcomeWindowCloseX11Test, TheTourDoesNotStayMinimised) {
    TarnwickProcess app;
    std::uint32_t window = 0;
    ASSERT_NO_FATAL_FAILURE(startWithTheTour(app, window));
    // Motif hints: functions and decorations given (flags 0x3), neither
    // naming minimise (functions bit 0x8, decorations bit 0x20) nor "all".
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {"-id", QString::number(window), "_MOTIF_WM_HINTS"});
    ASSERT_TRUE(xprop.waitForFinished(5000));
    const QStringList hints = QString::fromLatin1(xprop.readAllStandardOutput())
                                  .section('=', 1)
                                  .trimmed()
                                  .split(QStringLiteral(", "));
    ASSERT_GE(hints.size(), 3) << hints.join(' ').toStdString();
    EXPECT_EQ(hints[0].toUInt(nullptr, 16) & 0x3u, 0x3u);
    EXPECT_EQ(hints[1].toUInt(nullptr, 16) & (0x1u | 0x8u), 0u) << hints[1].toStdString();
    EXPECT_EQ(hints[2].toUInt(nullptr, 16) & (0x1u | 0x20u), 0u) << hints[2].toStdString();

    ASSERT_TRUE(xdotool(args({"windowminimize", QString::number(window)})));
    if (qEnvironmentVariable("TOLVA_X11_WM") == QStringLiteral("openbox")) {
        EXPECT_TRUE(app.waitForOutput("was minimised by the window manager; shown again", 5000))
            << app.output().toStdString();
    }
    EXPECT_TRUE(waitFor([&] { return visibleWindow(QStringLiteral("Welcome to Tarnwick")) == window; }));
    EXPECT_FALSE(storedOnboardingDone());
    ASSERT_TRUE(app.terminate(2000));
}

}  // namespace
}  // namespace tolva::test
