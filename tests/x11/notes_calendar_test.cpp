// x11-layouts: side
// x11-wms: openbox fluxbox i3
//
// The real program's notepad and mini calendar: the note typed into the
// notepad survives a restart and a crash leaves a whole file behind; the
// calendar opens on the display under the pointer, at the place it chose,
// on every desktop and out of the task bar on every showing, pages with the
// arrow keys from the moment it opens, and Escape closes it and gives the
// focus back; the notepad opens above the window it covers; under openbox,
// fluxbox and i3.
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "core/app_settings.h"
#include "notes/notes_window_controller.h"
#include "platform/linux/ini_defaults_store.h"
#include "support/settings_store.h"
#include "x11/support/foreign_window.h"
#include "x11/support/program_windows.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/window_tree.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

class NotesCalendarX11Test : public testing::Test {
protected:
    void SetUp() override {
        QFile::remove(notesFile());
        seedSettings();
        // Every test starts without a notepad frame or caret another one left.
        IniDefaultsStore().remove(NotesWindowController::frameKey);
        IniDefaultsStore().remove(NotesWindowController::caretKey);
    }

    // Starts the program and opens the notepad with its link, as a user's
    // launcher would; returns the notepad's window once it has the focus.
    QString startWithNotepad(TarnwickProcess& program) {
        if (!program.start()) return {};
        if (!program.waitForOutput("Started Tarnwick")) return {};
        return openWithLink(QStringLiteral("tarnwick://notes"), QStringLiteral("Notes"));
    }
};

TEST_F(NotesCalendarX11Test, TheNoteComesBackAfterARestart) {
    {
        TarnwickProcess program;
        ASSERT_FALSE(startWithNotepad(program).isEmpty()) << program.output().toStdString();
        ASSERT_TRUE(xdotool({"type", "--delay", "15", "hello world"}));
        ASSERT_TRUE(waitFor([] { return noteBytes() == "hello world"; })) << noteBytes().toStdString();
        ASSERT_TRUE(program.terminate(2000));
        EXPECT_EQ(program.exitCode(), 0);
    }
    EXPECT_EQ(noteBytes(), "hello world");
    {
        // The editor holds the note again: typing at its end extends it.
        TarnwickProcess program;
        ASSERT_FALSE(startWithNotepad(program).isEmpty()) << program.output().toStdString();
        ASSERT_TRUE(xdotool({"key", "ctrl+End"}));
        ASSERT_TRUE(xdotool({"type", "--delay", "15", " again"}));
        // SIGTERM right away: the note is written at quit, not lost to the delay.
        ASSERT_TRUE(program.terminate(2000));
    }
    EXPECT_EQ(noteBytes(), "hello world again");
}

// What is typed after a restart goes where the caret was when the program
// quit: at the end of what was typed, or where the user had put it.
TEST_F(NotesCalendarX11Test, TypingAfterARestartGoesWhereTheCaretWas) {
    const auto typeInNewRun = [&](const char* typed, const QByteArray& expected,
                                  const QStringList& keysBefore = {}) {
        TarnwickProcess program;
        ASSERT_FALSE(startWithNotepad(program).isEmpty()) << program.output().toStdString();
        for (const QString& key : keysBefore) ASSERT_TRUE(xdotool({"key", key}));
        ASSERT_TRUE(xdotool({"type", "--delay", "15", typed}));
        ASSERT_TRUE(waitFor([&] { return noteBytes() == expected; })) << noteBytes().toStdString();
        ASSERT_TRUE(program.terminate(2000));
    };
    typeInNewRun("first words", "first words");
    typeInNewRun(" then more", "first words then more");
    typeInNewRun(",", "first, words then more", {"ctrl+Home", "Right", "Right", "Right", "Right", "Right"});
    typeInNewRun("!", "first,! words then more");
}

TEST_F(NotesCalendarX11Test, AKilledProgramLeavesAWholeNote) {
    TarnwickProcess program;
    ASSERT_FALSE(startWithNotepad(program).isEmpty()) << program.output().toStdString();
    ASSERT_TRUE(xdotool({"type", "--delay", "15", "first"}));
    ASSERT_TRUE(waitFor([] { return noteBytes() == "first"; }));
    const QByteArray typed = "first and then some more words";
    ASSERT_TRUE(xdotool({"type", "--delay", "15", " and then some more words"}));
    program.kill();
    const QByteArray kept = noteBytes();
    EXPECT_TRUE(typed.startsWith(kept) && kept.startsWith("first")) << kept.toStdString();
}

// Steady typing (a key about every 100 ms: xdotool's delay covers a key's
// press and its release; never a pause for the save) is saved as
// it goes: killed in the middle of it, the program leaves a whole note that
// lacks only the last seconds of keys.
TEST_F(NotesCalendarX11Test, AProgramKilledDuringSteadyTypingKeepsAllButTheLastKeys) {
    TarnwickProcess program;
    ASSERT_FALSE(startWithNotepad(program).isEmpty()) << program.output().toStdString();
    QByteArray typed;
    while (typed.size() < 120) typed += "steady words ";
    QProcess typist;
    typist.start(QStringLiteral("xdotool"), {"type", "--delay", "200", QString::fromLatin1(typed)});
    ASSERT_TRUE(typist.waitForStarted());
    const auto typing = [&] { return typist.state() == QProcess::Running; };

    // Saved, and saved again, while the keys still come.
    QByteArray first, second;
    ASSERT_TRUE(waitFor([&] { return (first = noteBytes()) != "<missing>" || !typing(); }, 30000));
    ASSERT_TRUE(typing()) << "nothing saved before the typing ended";
    ASSERT_TRUE(waitFor([&] { return (second = noteBytes()) != first || !typing(); }, 30000));
    ASSERT_TRUE(typing()) << "saved only once while typing";
    program.kill();
    typist.kill();
    typist.waitForFinished();

    const QByteArray kept = noteBytes();
    EXPECT_TRUE(typed.startsWith(first) && typed.startsWith(second) && typed.startsWith(kept))
        << kept.toStdString();
    EXPECT_GT(second.size(), first.size());
    EXPECT_GE(kept.size(), second.size());
}

TEST_F(NotesCalendarX11Test, TheNotepadOpensAboveTheFocusedWindowItCovers) {
    TarnwickProcess program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput("Started Tarnwick"));
    // Floating under i3 too (its test configuration floats foreign windows).
    auto editor = ForeignWindow::spawn(QStringLiteral("Editor"), QRect(40, 40, 1500, 800));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(xdotool({"mousemove", "800", "450"}));
    ASSERT_TRUE(activateWithXdotool(editor->window()));
    ASSERT_TRUE(waitFor([&] { return activeWindow() == editor->window(); }));
    const QString notes = openWithLink(QStringLiteral("tarnwick://notes"), QStringLiteral("Notes"));
    ASSERT_FALSE(notes.isEmpty()) << program.output().toStdString();
    EXPECT_TRUE(waitFor([&] { return stackingIndex(notes.toUInt()) > stackingIndex(editor->window()); }))
        << stackingIndex(notes.toUInt()) << " below " << stackingIndex(editor->window());
    ASSERT_TRUE(program.terminate(2000));
}

// Closes the notepad with its shortcut and opens it again with its link.
bool reopenNotepad(const QString& notes) {
    if (!xdotool({"key", "ctrl+alt+n"})) return false;
    if (!waitFor([] { return visibleWindow(QStringLiteral("Notes")).isEmpty(); })) return false;
    return openWithLink(QStringLiteral("tarnwick://notes"), QStringLiteral("Notes")) == notes;
}

TEST_F(NotesCalendarX11Test, TheNotepadOpensAndReopensAtTheSameFrame) {
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted());
    ASSERT_TRUE(xdotool({"mousemove", "800", "450"}));
    const QString notes = openWithLink(QStringLiteral("tarnwick://notes"), QStringLiteral("Notes"));
    ASSERT_FALSE(notes.isEmpty()) << program.output().toStdString();
    // The frame, title bar included, stands 24 px inside the top-right
    // corner of monitor A (1600 px wide; the docks of the window managers
    // tried lie at the bottom).
    QRect first;
    EXPECT_TRUE(waitFor([&] {
        first = topLevelRect(notes.toUInt());
        return first.top() == 24 && first.right() == 1600 - 1 - 24;
    })) << first.x() << "," << first.y() << " " << first.width() << "x" << first.height();
    for (int reopening = 1; reopening <= 3; ++reopening) {
        SCOPED_TRACE(reopening);
        ASSERT_TRUE(reopenNotepad(notes)) << program.output().toStdString();
        QRect now;
        EXPECT_TRUE(waitFor([&] { return (now = topLevelRect(notes.toUInt())) == first; }))
            << now.x() << "," << now.y() << " " << now.width() << "x" << now.height() << " instead of " << first.x()
            << "," << first.y() << " " << first.width() << "x" << first.height();
    }
    ASSERT_TRUE(program.terminate(2000));
}

TEST_F(NotesCalendarX11Test, ANotepadLeftAboveTheScreenReopensWithItsTitleBarOnIt) {
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted());
    ASSERT_TRUE(xdotool({"mousemove", "800", "450"}));
    const QString notes = openWithLink(QStringLiteral("tarnwick://notes"), QStringLiteral("Notes"));
    ASSERT_FALSE(notes.isEmpty()) << program.output().toStdString();
    // Until the notepad has settled where it was asked to be, the program
    // moves it back from wherever the window manager put it: the user's
    // drag comes after that.
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("\"Notes\" settled at")))
        << program.output().toStdString();
    // As a user drags it with Alt held, most of it above the screen.
    ASSERT_TRUE(xdotool({"windowmove", notes, "300", "-400"}));
    ASSERT_TRUE(waitFor([&] { return topLevelRect(notes.toUInt()).top() < -300; }))
        << topLevelRect(notes.toUInt()).top();
    const QRect moved = topLevelRect(notes.toUInt());
    ASSERT_TRUE(reopenNotepad(notes)) << program.output().toStdString();
    QRect now;
    EXPECT_TRUE(waitFor([&] {
        now = topLevelRect(notes.toUInt());
        return now.top() == 0 && now.left() == moved.left() && now.size() == moved.size();
    })) << now.x() << "," << now.y() << " " << now.width() << "x" << now.height();
    ASSERT_TRUE(program.terminate(2000));
}

// The months the calendar said it showed, in order ("2026-12").
QStringList shownMonths(TarnwickProcess& program) {
    QStringList months;
    const QString marker = QStringLiteral("Mini calendar shows ");
    const QString out = program.output();
    for (qsizetype at = out.indexOf(marker); at >= 0; at = out.indexOf(marker, at + 1))
        months << out.mid(at + marker.size(), 7);
    return months;
}

QString monthAfter(const QString& month, int months) {
    return QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"))
        .addMonths(months)
        .toString(QStringLiteral("yyyy-MM"));
}

TEST_F(NotesCalendarX11Test, TheArrowKeysPageTheCalendarFromTheMomentItOpens) {
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted());
    ASSERT_TRUE(xdotool({"mousemove", "800", "450"}));
    ASSERT_FALSE(openWithLink(QStringLiteral("tarnwick://calendar"), QStringLiteral("Mini Calendar")).isEmpty())
        << program.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return shownMonths(program).size() == 1; })) << program.output().toStdString();
    const QString opened = shownMonths(program).front();

    // Real key presses through the X server, with nothing clicked first.
    const struct {
        const char* key;
        int offset;  // from the month it opened on
    } steps[] = {{"Right", 1}, {"Right", 2}, {"Left", 1}, {"Left", 0}, {"Left", -1}};
    int expectedLines = 1;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        ASSERT_TRUE(xdotool({"key", step.key}));
        ++expectedLines;
        ASSERT_TRUE(waitFor([&] { return shownMonths(program).size() == expectedLines; }))
            << program.output().toStdString();
        EXPECT_EQ(shownMonths(program).back(), monthAfter(opened, step.offset));
    }
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(waitFor([] { return visibleWindow("Mini Calendar").isEmpty(); }));

    // Opened again, it starts on today's month and pages at once again.
    ASSERT_FALSE(openWithLink(QStringLiteral("tarnwick://calendar"), QStringLiteral("Mini Calendar")).isEmpty());
    ASSERT_TRUE(waitFor([&] { return shownMonths(program).size() == expectedLines + 1; }));
    EXPECT_EQ(shownMonths(program).back(), opened);
    ASSERT_TRUE(xdotool({"key", "Right"}));
    ASSERT_TRUE(waitFor([&] { return shownMonths(program).size() == expectedLines + 2; }));
    EXPECT_EQ(shownMonths(program).back(), monthAfter(opened, 1));
    ASSERT_TRUE(program.terminate(2000));
}

TEST_F(NotesCalendarX11Test, TheCalendarOpensInItsPlaceWithItsHintsOnEveryShowingAndEscapeGivesTheFocusBack) {
    TarnwickProcess program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput("Started Tarnwick"));
    auto editor = ForeignWindow::spawn(QStringLiteral("Editor"), QRect(1800, 300, 400, 300));
    ASSERT_TRUE(editor);
    // Window managers clear a window's hints when it is hidden: the second
    // showing must carry them again.
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        // Monitor B (1280 × 1024) lies right of monitor A (1600 × 900).
        ASSERT_TRUE(xdotool({"mousemove", "2200", "500"}));
        ASSERT_TRUE(activateWithXdotool(editor->window()));
        ASSERT_TRUE(waitFor([&] { return activeWindow() == editor->window(); }));
        const QString window = openWithLink(QStringLiteral("tarnwick://calendar"), QStringLiteral("Mini Calendar"));
        ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
        // 16 px inside the top-right corner of B's work area, wherever the
        // window manager first put it.
        const auto position = [&] {
            const QString geometry = xdotoolOutput({"getwindowgeometry", window});
            const QString p = geometry.section("Position: ", 1).section(' ', 0, 0);
            return QPoint(p.section(',', 0, 0).toInt(), p.section(',', 1, 1).toInt());
        };
        const QPoint chosen(1600 + 1280 - 320 - 16, 16);
        EXPECT_TRUE(waitFor([&] { return position() == chosen; }))
            << position().x() << "," << position().y() << "\n" << program.output().toStdString();
        const auto hints = [&] {
            QProcess xprop;
            xprop.start("xprop", {"-id", window, "_NET_WM_STATE", "_NET_WM_DESKTOP"});
            xprop.waitForFinished(5000);
            return QString::fromUtf8(xprop.readAllStandardOutput());
        };
        EXPECT_TRUE(waitFor([&] {
            const QString h = hints();
            // On every desktop: the desktop "all" (window managers differ
            // in whether they list the sticky state as well).
            return h.contains("_NET_WM_STATE_SKIP_TASKBAR") && h.contains("_NET_WM_STATE_SKIP_PAGER") &&
                   h.contains("_NET_WM_DESKTOP(CARDINAL) = 4294967295");
        })) << hints().toStdString();

        ASSERT_TRUE(xdotool({"key", "Escape"}));
        EXPECT_TRUE(waitFor([] { return visibleWindow("Mini Calendar").isEmpty(); }));
        EXPECT_TRUE(waitFor([&] { return activeWindow() == editor->window(); })) << "focus handed back";
    }
    ASSERT_TRUE(program.terminate(2000));
}

}  // namespace
}  // namespace tolva::test
