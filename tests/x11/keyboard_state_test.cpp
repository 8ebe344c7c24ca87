// x11-layouts: single
// x11-wms: openbox i3
//
// The real program and the keyboard's modifiers: while no window of ours has
// the keyboard, Shift pressed in another program does not wake the
// program's X event thread (a lock key still does); and a Shift let go or
// pressed while the keyboard was away types as it should once the notepad
// has it back.
#include <algorithm>
#include <cstring>
#include <iterator>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QRect>

#include "x11/support/foreign_window.h"
#include "x11/support/program_windows.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

const QString kOnlyLocks = QStringLiteral("Keyboard state: only locks and groups reported");
const QString kEveryChange = QStringLiteral("Keyboard state: every change reported");

long statusField(const QString& status, const char* name) {
    const qsizetype at = status.indexOf(QLatin1String(name));
    return at < 0 ? 0 : status.mid(at + qsizetype(std::strlen(name))).section('\n', 0, 0).trimmed().toLong();
}

// How often the thread Qt reads the X connection on has been switched out,
// that is woken and put to sleep again; -1 when it is not found.
long eventThreadSwitches(qint64 pid) {
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + '/' + task + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "QXcbEventQueue") continue;
        QFile status(tasks + '/' + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly)) return -1;
        const QString text = QString::fromUtf8(status.readAll());
        return statusField(text, "voluntary_ctxt_switches:") +
               statusField(text, "nonvoluntary_ctxt_switches:");
    }
    return -1;
}

TEST(KeyboardStateX11Test, ShiftInAnotherProgramDoesNotWakeTheIdleProgram) {
    seedSettings();
    // The server's first key from XTest switches the keyboard every client
    // reads its key map from: that is done before the program starts.
    ASSERT_TRUE(xdotool({"key", "shift"}));
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted()) << program.output().toStdString();
    ASSERT_TRUE(program.waitForOutput(kOnlyLocks)) << program.output().toStdString();
    auto editor = ForeignWindow::spawn(QStringLiteral("Editor"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(activateWithXdotool(editor->window()));
    ASSERT_TRUE(waitFor([&] { return inputFocusWindow() == editor->window(); }));

    const long before = eventThreadSwitches(program.processId());
    ASSERT_GE(before, 0);
    QStringList shifts{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("15")};
    for (int i = 0; i < 20; ++i) shifts << QStringLiteral("shift");
    ASSERT_TRUE(xdotool(shifts));
    // Caps Lock is still reported: once the thread has woken for it, it has
    // read every notice the server sent before.
    ASSERT_TRUE(xdotool({"key", "--delay", "15", "Caps_Lock", "Caps_Lock"}));
    ASSERT_TRUE(waitFor([&] { return eventThreadSwitches(program.processId()) > before; }));
    // 20 presses and 20 releases of Shift, each once a wake-up before.
    EXPECT_LT(eventThreadSwitches(program.processId()) - before, 10);
    ASSERT_TRUE(program.terminate(2000));
}

TEST(KeyboardStateX11Test, ShiftChangedWhileAnotherProgramHadTheKeyboardTypesRightInTheNotepad) {
    QFile::remove(notesFile());
    seedSettings();
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted()) << program.output().toStdString();
    const QString notes = openWithLink(QStringLiteral("tarnwick://notes"), QStringLiteral("Notes"));
    ASSERT_FALSE(notes.isEmpty()) << program.output().toStdString();
    ASSERT_TRUE(program.waitForOutput(kEveryChange)) << program.output().toStdString();
    auto editor = ForeignWindow::spawn(QStringLiteral("Editor"));
    ASSERT_TRUE(editor);
    // The pointer stays clear of both windows: Qt also reads the modifiers
    // off pointer events over its windows, which would hide a stale state.
    const QRect notesFrame = windowGeometry(notes).adjusted(-40, -40, 40, 40);
    const QRect editorFrame = windowGeometry(QString::number(editor->window())).adjusted(-40, -40, 40, 40);
    const QPoint corners[] = {{5, 5}, {1915, 5}, {5, 1075}, {1915, 1075}};
    const QPoint* clear = std::find_if(std::begin(corners), std::end(corners), [&](QPoint p) {
        return !notesFrame.contains(p) && !editorFrame.contains(p);
    });
    ASSERT_NE(clear, std::end(corners));
    ASSERT_TRUE(xdotool({"mousemove", QString::number(clear->x()), QString::number(clear->y())}));

    // Each case: Shift down or up while the notepad has the keyboard, while
    // the other program has it, and what a key then types in the notepad.
    struct Case {
        const char* beforeLeaving;
        const char* whileAway;
        const char* key;
        QByteArray noteAfter;
    };
    const Case cases[] = {
        {"keydown", "keyup", "a", "a"},
        {"keyup", "keydown", "b", "aB"},
        {"keyup", "keyup", "c", "aBc"},
    };
    int away = 1;  // the program started without the keyboard
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noteAfter.constData());
        ASSERT_TRUE(xdotool({c.beforeLeaving, "shift"}));
        ASSERT_TRUE(activateWithXdotool(editor->window()));
        ++away;
        ASSERT_TRUE(waitFor([&] { return program.output().count(kOnlyLocks) == away; }))
            << program.output().toStdString();
        ASSERT_TRUE(xdotool({c.whileAway, "shift"}));
        ASSERT_TRUE(activateWithXdotool(notes.toUInt()));
        ASSERT_TRUE(waitFor([&] { return program.output().count(kEveryChange) == away; }))
            << program.output().toStdString();
        ASSERT_TRUE(xdotool({"key", c.key}));
        EXPECT_TRUE(waitFor([&] { return noteBytes() == c.noteAfter; })) << noteBytes().toStdString();
    }
    ASSERT_TRUE(xdotool({"keyup", "shift"}));
    ASSERT_TRUE(program.terminate(2000));
}

}  // namespace
}  // namespace tolva::test
