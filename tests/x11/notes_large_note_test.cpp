// x11-layouts: single
//
// The real program's notepad with notes far larger than usual. A note of
// 5 MB (dictionary words, some misspelled, in lines of all lengths) opens
// and takes typing through real keys while a second launch is still
// answered, and what was typed is saved in its place; so for a note of one
// 5 MB line, which also takes a paste of a 10 MB line from another program
// and keeps it whole, the launches answered all the while. A notes file of 1 GB
// is not read: the notepad says once that it is too large, opens empty, and
// leaves the file as it is until the user types, when it is kept whole
// beside the new note. A paste of another program's clipboard that holds
// only HTML, or 60 MB of text, puts nothing in and says why.
#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "notes/notes_window_controller.h"
#include "platform/linux/ini_defaults_store.h"
#include "x11/support/dictionary_notes.h"
#include "x11/support/program_windows.h"
#include "x11/support/screenshot_artefacts.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/selection_owner.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/xclip_owner.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

// About `bytes` of dictionary words, one in ten misspelled, in lines of 70
// to 470 characters, or in one line.
QByteArray longNote(qsizetype bytes, bool oneLine = false) {
    return noteOfWords(dictionaryWords(), bytes, oneLine).toUtf8();
}

void writeNote(const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(notesFile()).absolutePath());
    QFile f(notesFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList asideFiles() {
    return QDir(QFileInfo(notesFile()).absolutePath()).entryList({"notes.txt.unreadable-*"}, QDir::Files);
}

// Opens the notepad with its link and answers the question it asks first
// (titled `title`) with Return once that has the keyboard; `photograph`
// names a picture of the desktop taken while it asks.
testing::AssertionResult openNotepadAndAnswer(const QString& title, TarnwickProcess& program,
                                              const QString& photograph = {}) {
    if (TarnwickProcess::runOnce({QStringLiteral("tarnwick://notes")}) != 0)
        return testing::AssertionFailure() << "the link was not answered";
    QString alert;
    if (!waitFor([&] { return !(alert = visibleWindow(title)).isEmpty(); }))
        return testing::AssertionFailure() << "no question: " << program.output().toStdString();
    if (!waitFor([&] { return xdotoolOutput({"getactivewindow"}) == alert; }))
        return testing::AssertionFailure() << "the question did not take the keyboard";
    if (!photograph.isEmpty()) photographDesktop(photograph);
    if (!xdotool({"key", "Return"}) || !waitFor([&] { return visibleWindow(title).isEmpty(); }))
        return testing::AssertionFailure() << "Return did not answer the question";
    return testing::AssertionSuccess();
}

TEST(NotesLargeNoteX11Test, AFiveMegabyteNoteOpensTakesRealKeysAndIsSaved) {
    const QByteArray note = longNote(5'000'000);
    writeNote(note);
    seedSettings();
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted()) << program.output().toStdString();
    const QString notepad = openWithLink(QStringLiteral("tarnwick://notes"), QStringLiteral("Notes"));
    ASSERT_FALSE(notepad.isEmpty()) << program.output().toStdString();

    // Typed at the start of the note (the caret opens at its end).
    ASSERT_TRUE(xdotool({"key", "ctrl+Home"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "Typed first. "}));
    ASSERT_TRUE(waitFor([&] { return noteBytes() == "Typed first. " + note; }, 60000))
        << noteBytes().left(40).toStdString();
    // Meanwhile another launch is answered (a link the notepad leaves alone).
    EXPECT_EQ(TarnwickProcess::runOnce({QStringLiteral("tarnwick://calendar")}), 0)
        << program.output().toStdString();

    // Down the note, between its lines.
    ASSERT_TRUE(waitFor([] { return !visibleWindow(QStringLiteral("Mini Calendar")).isEmpty(); }));
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", notepad}));
    ASSERT_TRUE(waitFor([&] { return xdotoolOutput({"getactivewindow"}) == notepad; }));
    ASSERT_TRUE(xdotool({"key", "ctrl+End"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "30", " and last"}));
    ASSERT_TRUE(waitFor([&] { return noteBytes() == "Typed first. " + note + " and last"; }, 60000))
        << noteBytes().right(40).toStdString();
    EXPECT_NE(program.processId(), 0) << "still running";
}

// A note of one 5 MB line takes real keys and a paste of a 10 MB line as
// one of many lines does: every launch in between is answered within a
// second, and the note is saved as typed and pasted, without a line end
// added. (How long the program is held at once is the benchmark's.)
TEST(NotesLargeNoteX11Test, AFiveMegabyteLineTakesRealKeysAndATenMegabytePasteAndStillAnswers) {
    const QByteArray note = longNote(5 * 1024 * 1024, true);
    ASSERT_FALSE(note.contains('\n'));
    writeNote(note);
    seedSettings();
    IniDefaultsStore().remove(NotesWindowController::caretKey);
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted()) << program.output().toStdString();
    const QString notepad = openWithLink(QStringLiteral("tarnwick://notes"), QStringLiteral("Notes"));
    ASSERT_FALSE(notepad.isEmpty()) << program.output().toStdString();
    // A launch that leaves the keyboard with the notepad.
    const auto answersWithinASecond = [] {
        return TarnwickProcess::runOnce({QStringLiteral("tarnwick://media/hide")}, 1000) == 0;
    };

    // The caret opens at the end of the note: the keys go on after it.
    QByteArray typed;
    for (const char* word : {"Ok ", "then ", "more ", "words "}) {
        ASSERT_TRUE(xdotool({"type", "--delay", "30", word}));
        typed += word;
        EXPECT_TRUE(answersWithinASecond()) << "after typing " << typed.toStdString();
    }
    ASSERT_TRUE(waitFor([&] { return noteBytes() == note + typed; }, 20000))
        << noteBytes().right(40).toStdString();
    photographDesktop(QStringLiteral("notes-long-line.png"));

    QTemporaryDir dir;
    const QByteArray line = longNote(10 * 1000 * 1000, true);
    ASSERT_FALSE(line.contains('\n'));
    const QString path = dir.filePath(QStringLiteral("line.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(line), line.size());
    }
    XclipOwner owner(path, QStringLiteral("UTF8_STRING"));
    ASSERT_TRUE(owner.started());
    ASSERT_TRUE(waitFor([] { return selectionOwner("CLIPBOARD") != 0; }));
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", notepad}));
    ASSERT_TRUE(waitFor([&] { return xdotoolOutput({"getactivewindow"}) == notepad; }));
    ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
    ASSERT_TRUE(waitFor(
        [&] { return QFileInfo(notesFile()).size() == note.size() + typed.size() + line.size(); }, 60000))
        << QFileInfo(notesFile()).size() << "\n"
        << program.output().right(2000).toStdString();
    EXPECT_TRUE(noteBytes() == note + typed + line) << "saved whole, no line end added";
    EXPECT_TRUE(answersWithinASecond());
    ASSERT_TRUE(xdotool({"type", "--delay", "30", " end"}));
    ASSERT_TRUE(waitFor([&] { return noteBytes().endsWith(line + " end"); }, 20000));
    EXPECT_TRUE(answersWithinASecond());
    EXPECT_NE(program.processId(), 0) << "still running";
}

TEST(NotesLargeNoteX11Test, ANotesFileOfAGigabyteIsToldOnceAndKeptWhole) {
    constexpr qint64 kGigabyte = qint64(1) << 30;
    writeNote({});
    {  // Sparse: no disk is filled.
        QFile f(notesFile());
        ASSERT_TRUE(f.resize(kGigabyte));
    }
    seedSettings();
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted()) << program.output().toStdString();
    ASSERT_TRUE(openNotepadAndAnswer(QStringLiteral("The note is too large to open"), program,
                                     QStringLiteral("notes-too-large.png")));
    const QString notepad = visibleWindow(QStringLiteral("Notes"));
    ASSERT_FALSE(notepad.isEmpty());

    // Hidden and shown again: nothing written, nothing said again.
    ASSERT_EQ(TarnwickProcess::runOnce({QStringLiteral("tarnwick://notes")}), 0);
    ASSERT_TRUE(waitFor([] { return visibleWindow(QStringLiteral("Notes")).isEmpty(); }));
    EXPECT_EQ(QFileInfo(notesFile()).size(), kGigabyte);
    ASSERT_FALSE(openWithLink(QStringLiteral("tarnwick://notes"), QStringLiteral("Notes")).isEmpty());
    EXPECT_TRUE(visibleWindow(QStringLiteral("The note is too large to open")).isEmpty());

    ASSERT_TRUE(xdotool({"type", "--delay", "30", "a new note"}));
    ASSERT_TRUE(waitFor([] { return noteBytes() == "a new note"; })) << program.output().toStdString();
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(QFileInfo(QFileInfo(notesFile()).absolutePath() + "/" + asideFiles().first()).size(),
              kGigabyte);
}

// A notes file the notepad cannot read (not UTF-8 text, a FIFO, a folder or
// a link to nothing in its place) is told when the notepad opens; it stays
// as it is, and the first keys start a new note with the old file kept
// beside it.
TEST(NotesLargeNoteX11Test, AnUnreadableNotesFileIsToldWhenTheNotepadOpensAndKeptAside) {
    const QString folder = QFileInfo(notesFile()).absolutePath();
    const struct {
        const char* name;
        std::function<bool()> make;
    } cases[] = {
        {"not UTF-8",
         [] {
             QFile f(notesFile());
             return f.open(QIODevice::WriteOnly) && f.write("na\xefve caf\xe9") > 0;
         }},
        {"a FIFO", [] { return ::mkfifo(QFile::encodeName(notesFile()), 0600) == 0; }},
        {"a folder", [] { return QDir().mkdir(notesFile()); }},
        {"a dangling link", [] { return QFile::link(notesFile() + ".gone", notesFile()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(c.make());
        seedSettings();
        TarnwickProcess program;
        ASSERT_TRUE(program.startAndWaitUntilStarted()) << program.output().toStdString();
        ASSERT_TRUE(openNotepadAndAnswer(QStringLiteral("The note could not be read"), program));
        const QString notepad = visibleWindow(QStringLiteral("Notes"));
        ASSERT_FALSE(notepad.isEmpty());
        ASSERT_TRUE(waitFor([&] { return xdotoolOutput({"getactivewindow"}) == notepad; }));
        EXPECT_TRUE(
            QDir(folder).entryList({"notes.txt.unreadable-*"}, QDir::AllEntries | QDir::System).isEmpty());

        ASSERT_TRUE(xdotool({"type", "--delay", "30", "a new note"}));
        // Moved aside first (reading a FIFO would wait for a writer).
        ASSERT_TRUE(waitFor([&] {
            return QDir(folder)
                       .entryList({"notes.txt.unreadable-*"}, QDir::AllEntries | QDir::System)
                       .size() == 1;
        })) << program.output().toStdString();
        ASSERT_TRUE(waitFor([] { return noteBytes() == "a new note"; })) << program.output().toStdString();
        ASSERT_TRUE(program.terminate(2000));
    }
}

TEST(NotesLargeNoteX11Test, APasteOfOnlyHtmlOrOfSixtyMegabytesSaysWhyNothingCameIn) {
    QFile::remove(notesFile());
    seedSettings();
    QTemporaryDir dir;
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted()) << program.output().toStdString();
    ASSERT_FALSE(openWithLink(QStringLiteral("tarnwick://notes"), QStringLiteral("Notes")).isEmpty());
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "kept"}));
    ASSERT_TRUE(waitFor([] { return noteBytes() == "kept"; }));

    const struct {
        QByteArray bytes;
        const char* type;
        QString told;
    } cases[] = {
        {"<p>only <b>rich</b> text</p>", "text/html",
         QStringLiteral("The notepad tells: Nothing pasted: the clipboard holds no plain text")},
        {QByteArray(60 * 1000 * 1000, 'x'), "UTF8_STRING",
         QStringLiteral("The notepad tells: Nothing pasted: the text is over")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const QString path = dir.filePath(QString::fromLatin1(c.type).replace('/', '-'));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(c.bytes), c.bytes.size());
        }
        XclipOwner owner(path, QString::fromLatin1(c.type));
        ASSERT_TRUE(owner.started());
        ASSERT_TRUE(waitFor([] { return selectionOwner("CLIPBOARD") != 0; }));
        const int before = int(program.output().count(c.told));
        ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
        ASSERT_TRUE(waitFor([&] { return program.output().count(c.told) > before; }, 20000))
            << program.output().right(2000).toStdString();
        EXPECT_EQ(noteBytes(), "kept");
        photographDesktop(
            QStringLiteral("notes-paste-%1.png").arg(QString::fromLatin1(c.type).replace('/', '-')));
    }
}

}  // namespace
}  // namespace tolva::test
