// x11-layouts: single
// x11-wms: openbox i3 kwin
//
// Closing the notepad or the mini calendar gives the focus back to the
// program that was in front when it opened, also while a pin of ours is on
// the screen (a window manager left to itself may hand it to the pin):
// closed by its shortcut, by Escape, by the window manager's close (and
// KWin's Alt+F4), and after a question asked in the notepad. The calendar
// keeps its one window however it was closed.
// The pin, shown without taking the focus, never stays marked as demanding
// attention (KWin marks such windows).
#include <gtest/gtest.h>
#include <QProcess>

#include "x11/support/foreign_window.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/window_tree.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

std::uint32_t visibleWindow(const QString& title) {
    return xdotoolOutput({"search", "--onlyvisible", "--name", "^" + title + "$"}).section('\n', 0, 0).toUInt();
}

bool demandsAttention(std::uint32_t window) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
    xprop.waitForFinished(5000);
    return xprop.readAllStandardOutput().contains("_NET_WM_STATE_DEMANDS_ATTENTION");
}

TEST(PanelFocusReturnX11Test, ClosingThePanelGivesTheFocusBackToTheProgramNotToAPin) {
    seedSettings();
    TarnwickProcess app;
    ASSERT_TRUE(startWithAPinnedPicture(app, QSize(300, 200), QStringLiteral("focus-return-pin.png"))) << app.output().toStdString();
    std::uint32_t pin = 0;
    ASSERT_TRUE(waitFor([&] { return (pin = visibleWindow(QStringLiteral("Pin [0-9]+"))) != 0; }));
    EXPECT_TRUE(waitFor([&] { return !demandsAttention(pin); })) << "the pin demands attention";
    auto shell = ForeignWindow::spawn(QStringLiteral("Shell"), QRect(100, 500, 600, 400));
    ASSERT_TRUE(shell);
    ASSERT_TRUE(activateWithXdotool(shell->window()));
    ASSERT_TRUE(waitFor([&] { return activeWindow() == shell->window(); }));

    struct Panel {
        const char* title;
        const char* open;
        // A key, or empty for the window manager's close (as its close
        // button asks).
        const char* close;
    };
    // KWin closes the active window on Alt+F4 of its own; the tests' openbox
    // and i3 bind no keys, and are asked to close as their button does.
    const bool altF4Closes = qEnvironmentVariable("TOLVA_X11_WM") == QStringLiteral("kwin");
    const char* altF4 = altF4Closes ? "alt+F4" : "";
    std::uint32_t calendar = 0;
    for (const Panel& p : {Panel{"Notes", "ctrl+alt+n", "ctrl+alt+n"}, Panel{"Mini Calendar", "ctrl+alt+c", "Escape"},
                           Panel{"Notes", "ctrl+alt+n", ""}, Panel{"Mini Calendar", "ctrl+alt+c", "Escape"},
                           Panel{"Notes", "ctrl+alt+n", "ctrl+alt+n"}, Panel{"Notes", "ctrl+alt+n", altF4},
                           Panel{"Mini Calendar", "ctrl+alt+c", altF4}, Panel{"Mini Calendar", "ctrl+alt+c", ""},
                           Panel{"Mini Calendar", "ctrl+alt+c", "Escape"}}) {
        SCOPED_TRACE(std::string(p.title) + " closed by " + (*p.close ? p.close : "the window manager"));
        ASSERT_TRUE(xdotool(args({"key", p.open})));
        std::uint32_t panel = 0;
        ASSERT_TRUE(waitFor([&] {
            panel = visibleWindow(QString::fromLatin1(p.title));
            return panel != 0 && activeWindow() == panel;
        })) << "the panel " << panel << " shows; the focus is in " << activeWindow() << "\n"
            << app.output().toStdString();
        if (QString::fromLatin1(p.title) == QStringLiteral("Mini Calendar")) {
            if (calendar != 0) {
                EXPECT_EQ(panel, calendar) << "the calendar keeps its window";
            }
            calendar = panel;
        }
        if (*p.close) {
            ASSERT_TRUE(xdotool(args({"key", p.close})));
        } else {
            ASSERT_EQ(QProcess::execute(QStringLiteral("wmctrl"), {"-i", "-c", QString::number(panel)}), 0);
        }
        ASSERT_TRUE(waitFor([&] { return visibleWindow(QString::fromLatin1(p.title)) == 0; }));
        EXPECT_TRUE(waitFor([&] { return activeWindow() == shell->window(); }))
            << "the focus went to " << activeWindow() << ", not the shell " << shell->window();
    }
    EXPECT_FALSE(demandsAttention(pin));
    EXPECT_TRUE(app.terminate(5000));
}

TEST(PanelFocusReturnX11Test, AfterAQuestionInTheNotepadClosingItGivesTheFocusBack) {
    seedSettings();
    TarnwickProcess app;
    ASSERT_TRUE(startWithAPinnedPicture(app, QSize(300, 200), QStringLiteral("question-pin.png")))
        << app.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return visibleWindow(QStringLiteral("Pin [0-9]+")) != 0; }));
    auto shell = ForeignWindow::spawn(QStringLiteral("Shell"), QRect(100, 500, 600, 400));
    ASSERT_TRUE(shell);
    ASSERT_TRUE(activateWithXdotool(shell->window()));
    ASSERT_TRUE(waitFor([&] { return activeWindow() == shell->window(); }));

    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+n"})));
    std::uint32_t notes = 0;
    ASSERT_TRUE(waitFor([&] {
        notes = visibleWindow(QStringLiteral("Notes"));
        return notes != 0 && activeWindow() == notes;
    })) << app.output().toStdString();
    ASSERT_TRUE(xdotool(args({"type", "--delay", "15", "keep me"})));
    // "Clear" is the right-most button of the bar along the notepad's
    // bottom (12 px margin, 42 px high).
    const QRect client = clientRect(notes);
    const int right = client.x() + client.width();
    const int bottom = client.y() + client.height();
    ASSERT_TRUE(xdotool(args({"mousemove", right - 12 - 8, bottom - 21})));
    ASSERT_TRUE(xdotool(args({"click", "1"})));
    std::uint32_t question = 0;
    ASSERT_TRUE(waitFor([&] {
        question = visibleWindow(QStringLiteral("Clear the note\\?"));
        return question != 0 && activeWindow() == question;
    })) << "\"Clear the note?\" asked\n" << app.output().toStdString();
    // Return answers Cancel.
    ASSERT_TRUE(xdotool(args({"key", "Return"})));
    ASSERT_TRUE(waitFor([&] { return visibleWindow(QStringLiteral("Clear the note\\?")) == 0; }));
    ASSERT_TRUE(waitFor([&] { return activeWindow() == notes; })) << "the notepad has the focus again";

    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+n"})));
    ASSERT_TRUE(waitFor([&] { return visibleWindow(QStringLiteral("Notes")) == 0; }));
    EXPECT_TRUE(waitFor([&] { return activeWindow() == shell->window(); }))
        << "the focus went to " << activeWindow() << ", not the shell " << shell->window();
    EXPECT_TRUE(app.terminate(5000));
}

}  // namespace
}  // namespace tolva::test
