// x11-layouts: side
//
// The real program's translator window, opened through its link as a
// launcher would: it opens centred on the display under the pointer, takes
// the typing, its close button only hides it, and the text is still there
// when it comes back. Consent to send text is off, so nothing leaves the
// machine. A screenshot is kept in artefacts/translator-window.png.
#include <functional>

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "core/app_settings.h"
#include "platform/linux/ini_defaults_store.h"
#include "support/settings_store.h"
#include "x11/support/foreign_window.h"
#include "x11/support/screenshot_artefacts.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/window_tree.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

QString output(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString visibleWindow(const QString& title) {
    return output(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^" + title + "$"})
        .section('\n', 0, 0);
}

QString clipboardText() { return output(QStringLiteral("xclip"), {"-selection", "clipboard", "-o"}); }

class TranslatorWindowX11Test : public testing::Test {
protected:
    void SetUp() override {
        IniDefaultsStore store;
        AppSettings s = AppSettings::defaults();
        s.hasCompletedOnboarding = true;
        s.translate.hasAcceptedNetworkTranslation = false;
        store.setValue(SettingsStore::settingsKey, QByteArray::fromStdString(s.toJson()->dump()));
    }

    // Opens the translator by its link; its window once it has the focus.
    QString open() {
        if (TarnwickProcess::runOnce({"tarnwick://translate"}) != 0) return {};
        QString window;
        if (!waitUntil([&] { return !(window = visibleWindow("Translate")).isEmpty(); }, 10000)) return {};
        if (!waitUntil([&] { return output(QStringLiteral("xdotool"), {"getactivewindow"}) == window; }))
            return {};
        return window;
    }
};

TEST_F(TranslatorWindowX11Test, OpensByItsLinkHidesOnCloseAndKeepsTheText) {
    TarnwickProcess program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput("Started Tarnwick"));
    // Monitor A (1600 × 900) is at the left.
    ASSERT_TRUE(xdotool({"mousemove", "700", "400"}));
    QString window = open();
    ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
    // The window with its title bar is 560 x 480.
    const QRect frame = topLevelRect(window.toUInt());
    EXPECT_EQ(frame.size(), QSize(560, 480));
    EXPECT_GE(frame.x(), 400) << frame.x();
    EXPECT_LE(frame.x() + 560, 1600) << "on the display under the pointer: " << frame.x();

    // The text editor has the focus.
    ASSERT_TRUE(xdotool({"type", "--delay", "15", "Guten Morgen"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+a", "ctrl+c"}));
    ASSERT_TRUE(waitUntil([] { return clipboardText() == QStringLiteral("Guten Morgen"); }))
        << clipboardText().toStdString();

    // The window manager's close button hides it; the link brings it back
    // with the text.
    ASSERT_EQ(QProcess::execute(QStringLiteral("wmctrl"), {"-c", "Translate"}), 0);
    ASSERT_TRUE(waitUntil([] { return visibleWindow("Translate").isEmpty(); }));
    QProcess::execute(QStringLiteral("xclip"), {"-selection", "clipboard", "/dev/null"});
    window = open();
    ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
    ASSERT_TRUE(xdotool({"key", "ctrl+a", "ctrl+c"}));
    EXPECT_TRUE(waitUntil([] { return clipboardText() == QStringLiteral("Guten Morgen"); }))
        << clipboardText().toStdString();
    ASSERT_TRUE(xdotool({"key", "End"}));

    photographDesktop(QStringLiteral("translator-window.png"));
    ASSERT_TRUE(program.terminate(2000));
    EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace tolva::test
