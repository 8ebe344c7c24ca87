// x11-layouts: single
//
// The notepad, the translator and the mini calendar destroyed by another
// program (as `xdotool windowclose` does, behind the toolkit's back) open
// again at the next asking, with a new window that takes the keyboard; the
// program says nothing of the failing requests on the window that went.
#include <gtest/gtest.h>

#include "x11/support/foreign_window.h"
#include "x11/support/program_windows.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

TEST(DestroyedWindowRebuildX11Test, ThePanelAnotherProgramDestroyedOpensAgainAtTheNextAsking) {
    seedSettings();
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted());
    const struct {
        const char* link;
        const char* title;
    } panels[] = {{"tarnwick://notes", "Notes"}, {"tarnwick://translate", "Translate"}};
    for (const auto& p : panels) {
        SCOPED_TRACE(p.title);
        const QString title = QString::fromLatin1(p.title);
        const QString first = openWithLink(QString::fromLatin1(p.link), title);
        ASSERT_FALSE(first.isEmpty()) << program.output().toStdString();
        ASSERT_TRUE(xdotool({"windowclose", first}));
        ASSERT_TRUE(program.waitForOutput(
            QStringLiteral("Another program destroyed the window \"%1\"").arg(title), 10000))
            << program.output().toStdString();
        ASSERT_TRUE(waitFor([&] { return visibleWindow(title).isEmpty(); }));

        // Asked for again, a new window shows and takes the keyboard; twice,
        // so the one built again also hides and shows as it should.
        for (int opening = 0; opening < 2; ++opening) {
            const QString again = openWithLink(QString::fromLatin1(p.link), title);
            ASSERT_FALSE(again.isEmpty()) << opening << "\n" << program.output().toStdString();
            EXPECT_NE(again, first);
            ASSERT_TRUE(xdotool({"key", "ctrl+w"}));
            ASSERT_TRUE(waitFor([&] { return visibleWindow(title).isEmpty(); }))
                << program.output().toStdString();
        }
    }
    const QString output = program.output();
    EXPECT_FALSE(output.contains(QStringLiteral("XCB error"))) << output.toStdString();
    ASSERT_TRUE(program.terminate(5000));
}

// The mini calendar, opened and closed by its own keys: built again at the
// next Ctrl+Alt+C once another program destroyed its window, however often.
TEST(DestroyedWindowRebuildX11Test, TheCalendarAnotherProgramDestroyedOpensAgainByItsKey) {
    seedSettings();
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted());
    const QString title = QStringLiteral("Mini Calendar");
    const auto openByKey = [&] {
        QString window;
        if (!xdotool({"key", "ctrl+alt+c"})) return window;
        waitFor(
            [&] { return !(window = visibleWindow(title)).isEmpty() && activeWindow() == window.toUInt(); });
        return activeWindow() == window.toUInt() ? window : QString();
    };
    QString shown = openByKey();
    ASSERT_FALSE(shown.isEmpty()) << program.output().toStdString();
    for (int destroyed = 1; destroyed <= 2; ++destroyed) {
        SCOPED_TRACE(destroyed);
        ASSERT_TRUE(xdotool({"windowclose", shown}));
        ASSERT_TRUE(waitFor([&] {
            return program.output().count(
                       QStringLiteral("Another program destroyed the window \"%1\"").arg(title)) == destroyed;
        })) << program.output().toStdString();
        ASSERT_TRUE(waitFor([&] { return visibleWindow(title).isEmpty(); }));

        // A new window, which Escape closes and the key opens again.
        const QString again = openByKey();
        ASSERT_FALSE(again.isEmpty()) << program.output().toStdString();
        EXPECT_NE(again, shown);
        ASSERT_TRUE(xdotool({"key", "Escape"}));
        ASSERT_TRUE(waitFor([&] { return visibleWindow(title).isEmpty(); }))
            << program.output().toStdString();
        shown = openByKey();
        ASSERT_EQ(shown, again) << program.output().toStdString();
    }
    EXPECT_FALSE(program.output().contains(QStringLiteral("XCB error"))) << program.output().toStdString();
    ASSERT_TRUE(program.terminate(5000));
}

}  // namespace
}  // namespace tolva::test
