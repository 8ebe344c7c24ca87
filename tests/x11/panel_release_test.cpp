// x11-layouts: side
//
// The real program lets its panels go once they have stayed hidden a while
// (the command palette, the mini calendar, the settings window) and builds
// them again on the next opening. Opened by their own shortcuts (the settings
// window by a second launch, as the desktop's launcher opens it), each comes
// back working: keys reach it, Escape closes it and gives the focus back,
// and the settings window stands where the user had moved it.
#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>

#include "x11/support/foreign_window.h"
#include "x11/support/program_windows.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

constexpr const char* kPalette = "Tarnwick Actions";
constexpr const char* kCalendar = "Mini Calendar";
constexpr const char* kSettings = "Tarnwick Settings";

// The panel's window once its shortcut opened it and it has the focus.
QString openWithKey(const char* key, const QString& title) {
    if (!xdotool({QStringLiteral("key"), QString::fromLatin1(key)})) return {};
    QString window;
    if (!waitFor([&] { return !(window = visibleWindow(title)).isEmpty(); })) return {};
    if (!waitFor([&] { return activeWindow() == window.toUInt(); })) return {};
    return window;
}

QString openSettings() {
    if (TarnwickProcess::runOnce({}) != 0) return {};
    QString window;
    waitFor([&] { return !(window = visibleWindow(QString::fromLatin1(kSettings))).isEmpty(); });
    return window;
}

bool closeSettings() {
    QProcess::execute(QStringLiteral("wmctrl"), {"-F", "-c", QString::fromLatin1(kSettings)});
    return waitFor([] { return visibleWindow(QString::fromLatin1(kSettings)).isEmpty(); });
}

bool escapeCloses(const QString& title, std::uint32_t focusBackTo) {
    return xdotool({QStringLiteral("key"), QStringLiteral("Escape")}) &&
           waitFor([&] { return visibleWindow(title).isEmpty(); }) &&
           waitFor([&] { return activeWindow() == focusBackTo; });
}

TEST(PanelReleaseX11Test, HiddenPanelsGoAndComeBackWorkingFromTheirKeys) {
    seedSettings();
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted()) << program.output().toStdString();
    auto editor = ForeignWindow::spawn(QStringLiteral("Editor"), QRect(60, 500, 400, 300));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(activateWithXdotool(editor->window()));
    ASSERT_TRUE(waitFor([&] { return activeWindow() == editor->window(); }));

    // Each opened and hidden once.
    ASSERT_FALSE(openWithKey("ctrl+alt+l", kPalette).isEmpty()) << program.output().toStdString();
    ASSERT_TRUE(escapeCloses(kPalette, editor->window()));
    ASSERT_FALSE(openWithKey("ctrl+alt+c", kCalendar).isEmpty()) << program.output().toStdString();
    ASSERT_TRUE(escapeCloses(kCalendar, editor->window()));
    QString settings = openSettings();
    ASSERT_FALSE(settings.isEmpty()) << program.output().toStdString();
    const QRect placed = windowGeometry(settings);
    ASSERT_TRUE(xdotool({"windowmove", settings, "200", "60"}));
    QRect moved;
    ASSERT_TRUE(waitFor([&] { return (moved = windowGeometry(settings)).topLeft() != placed.topLeft(); }));
    ASSERT_TRUE(closeSettings());

    // Let go once they have stayed hidden.
    for (const char* gone : {"Let the hidden command palette go", "Let the hidden mini calendar go",
                             "Let the hidden settings window go"})
        ASSERT_TRUE(program.waitForOutput(QString::fromLatin1(gone), 40000))
            << gone << "\n"
            << program.output().toStdString();

    // Built again by the same keys, and working.
    ASSERT_FALSE(openWithKey("ctrl+alt+l", kPalette).isEmpty()) << program.output().toStdString();
    EXPECT_TRUE(escapeCloses(kPalette, editor->window()));

    const auto pages = [&] { return program.output().count(QStringLiteral("Mini calendar shows")); };
    const qsizetype before = pages();
    ASSERT_FALSE(openWithKey("ctrl+alt+c", kCalendar).isEmpty()) << program.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return pages() == before + 1; }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Right")}));
    EXPECT_TRUE(waitFor([&] { return pages() == before + 2; })) << "the arrow keys page the new calendar";
    EXPECT_TRUE(escapeCloses(kCalendar, editor->window()));

    settings = openSettings();
    ASSERT_FALSE(settings.isEmpty()) << program.output().toStdString();
    EXPECT_TRUE(waitFor([&] { return windowGeometry(settings) == moved; }))
        << "at " << windowGeometry(settings).x() << "," << windowGeometry(settings).y() << ", was at "
        << moved.x() << "," << moved.y();
    EXPECT_TRUE(closeSettings());
    ASSERT_TRUE(program.terminate(2000));
}

// The notepad let go after staying hidden comes back where it stood with the
// note and its undo history: Ctrl+Z takes back what was typed before.
TEST(PanelReleaseX11Test, TheNotepadLetGoComesBackWithItsFrameAndItsUndoHistory) {
    QFile::remove(notesFile());
    seedSettings();
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted()) << program.output().toStdString();
    QString notepad = openWithLink(QStringLiteral("tarnwick://notes"), QStringLiteral("Notes"));
    ASSERT_FALSE(notepad.isEmpty()) << program.output().toStdString();
    const QByteArray typed = "first words\nthen more";
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "first words"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "then more"}));
    ASSERT_TRUE(waitFor([&] { return noteBytes() == typed; })) << noteBytes().toStdString();
    const QRect frame = windowGeometry(notepad);

    ASSERT_EQ(TarnwickProcess::runOnce({QStringLiteral("tarnwick://notes")}), 0);
    ASSERT_TRUE(waitFor([] { return visibleWindow(QStringLiteral("Notes")).isEmpty(); }));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Let the hidden \"Notes\" go"), 40000))
        << program.output().toStdString();

    notepad = openWithLink(QStringLiteral("tarnwick://notes"), QStringLiteral("Notes"));
    ASSERT_FALSE(notepad.isEmpty()) << program.output().toStdString();
    EXPECT_TRUE(waitFor([&] { return windowGeometry(notepad) == frame; }));
    ASSERT_TRUE(xdotool({"key", "ctrl+z"}));
    QByteArray undone;
    EXPECT_TRUE(waitFor([&] {
        undone = noteBytes();
        if (undone == "<missing>") undone.clear();
        return undone != typed && typed.startsWith(undone);
    })) << "the note after Ctrl+Z: "
        << noteBytes().toStdString();
    ASSERT_TRUE(program.terminate(2000));
}

}  // namespace
}  // namespace tolva::test
