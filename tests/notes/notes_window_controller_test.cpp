#include <atomic>
#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSlider>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include "common/kept_panel.h"
#include "fakes/fake_alert_presenter.h"
#include "fakes/fake_panel_services.h"
#include "fakes/scripted_save_prompt.h"
#include "notes/notes_content_view.h"
#include "notes/notes_spell_checking.h"
#include "notes/notes_store.h"
#include "notes/notes_text_edit.h"
#include "notes/notes_text_status.h"
#include "notes/notes_window_controller.h"
#include "platform/fake/fake_spell_checker.h"
#include "support/dialogs.h"
#include "support/hud.h"

namespace tolva {
namespace {

const RunningApplication kEditor{0x600001, 901, QStringLiteral("Editor")};
const RunningApplication kBrowser{0x700001, 902, QStringLiteral("Browser")};
const RunningApplication kOurs{0x500001, FakeWindowSystem::kOwnPid, QStringLiteral("Tarnwick")};

class NotesWindowControllerTest : public testing::Test, protected FakePanelServices {
protected:
    NotesWindowControllerTest() {
        windows.frontmost = kEditor;
        auto store = std::make_unique<NotesStore>(NotesFileStore(QUrl::fromLocalFile(file())), scheduler);
        controller = std::make_unique<NotesWindowController>(
            NotesWindowController::Services{settings, scheduler, focus, windows, dialogs, hud, defaults,
                                            savePrompt, [] { return QPoint(10, 10); }, nullptr},
            std::move(store));
        controller->onChange = [this] { ++changes; };
    }

    QString file() const { return dir.path() + "/notes.txt"; }
    QByteArray fileBytes() const {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void type(const QString& text) { controller->content()->textView()->insertPlainText(text); }
    void writeFile(const QByteArray& bytes) const {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QTemporaryDir dir;
    FakeAlertPresenter alerts;
    Dialogs dialogs{alerts, focus};
    HUD hud{scheduler, [] { return true; }, [] { return QPoint(5, 5); }};
    ScriptedSavePrompt savePrompt;
    std::unique_ptr<NotesWindowController> controller;
    int changes = 0;
};

TEST_F(NotesWindowControllerTest, ShowBuildsOnceAndHideWritesAndGivesTheFocusBack) {
    EXPECT_EQ(controller->panel(), nullptr);
    controller->hide();  // nothing to hide
    EXPECT_EQ(changes, 0);

    controller->show();
    QWidget* panel = controller->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Notes"));
    EXPECT_EQ(panel->minimumSize(), QSize(360, 240));
    EXPECT_EQ(windows.ownActivations.size(), 1u);
    EXPECT_EQ(changes, 1);

    type("Buy milk");
    EXPECT_EQ(controller->content()->statusLabel()->text(), QStringLiteral("2 words"));
    EXPECT_TRUE(controller->content()->placeholder()->isHidden());
    EXPECT_EQ(fileBytes(), "<missing>") << "waits for the typing to settle";

    windows.frontmost = kOurs;
    controller->hide();
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_EQ(fileBytes(), "Buy milk") << "hiding writes at once";
    ASSERT_EQ(windows.activated.size(), 1u);
    EXPECT_EQ(windows.activated[0], kEditor);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(defaults.value(NotesWindowController::frameKey).toRect(), panel->geometry());

    controller->hide();
    EXPECT_EQ(changes, 2) << "a hidden notepad reports nothing";

    controller->show();
    EXPECT_EQ(controller->panel(), panel) << "the panel is kept";
    EXPECT_EQ(controller->content()->textView()->toPlainText(), QStringLiteral("Buy milk"));
}

TEST_F(NotesWindowControllerTest, TheCloseButtonOnlyHides) {
    controller->show();
    QWidget* panel = controller->panel();
    type("kept");
    windows.frontmost = kOurs;
    // As the window manager's close button sends it.
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
        panel->windowHandle());
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_EQ(fileBytes(), "kept");
    controller->show();
    EXPECT_EQ(controller->panel(), panel);
    EXPECT_TRUE(controller->isPanelVisible());
}

// A notepad left hidden a while is let go and built again at the next
// showing with the note and the frame it had; a quick return, or a question
// of its own still open, keeps it.
TEST_F(NotesWindowControllerTest, AWindowLeftHiddenIsLetGoAndComesBackAsItWas) {
    controller->show();
    QPointer<QWidget> panel = controller->panel();
    panel->setGeometry(QRect(60, 70, 420, 300));
    type("Buy milk");
    controller->hide();
    scheduler.advance(KeptPanel::kHiddenKeepSeconds - 1);
    controller->show();
    controller->hide();
    scheduler.advance(KeptPanel::kHiddenKeepSeconds - 1);
    ASSERT_TRUE(panel) << "every hiding starts the wait again";

    controller->show();
    auto* question = new QWidget(panel, Qt::Dialog);
    question->show();
    controller->hide();
    scheduler.advance(KeptPanel::kHiddenKeepSeconds + 1);
    ASSERT_TRUE(panel) << "kept while a question of its own shows";
    delete question;

    controller->show();
    controller->hide();
    scheduler.advance(KeptPanel::kHiddenKeepSeconds + 1);
    EXPECT_FALSE(panel);
    EXPECT_EQ(controller->panel(), nullptr);
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_EQ(fileBytes(), "Buy milk");
    controller->applyPreferences();  // nothing to apply to

    controller->show();
    ASSERT_NE(controller->panel(), nullptr);
    EXPECT_EQ(controller->panel()->geometry(), QRect(60, 70, 420, 300));
    EXPECT_EQ(controller->content()->textView()->toPlainText(), QStringLiteral("Buy milk"));
    type(" and eggs");
    controller->hide();
    EXPECT_EQ(fileBytes(), "Buy milk and eggs");
}

// The window let go keeps the note's undo history: shown again, Ctrl+Z
// takes back what was typed before it went, and the word count and the
// saves follow. A note cleared while the window is gone starts afresh.
TEST_F(NotesWindowControllerTest, UndoReachesBackPastTheWindowBeingLetGo) {
    const auto editor = [&] { return controller->content()->textView(); };
    const auto letGo = [&] {
        controller->hide();
        scheduler.advance(KeptPanel::kHiddenKeepSeconds + 1);
        return controller->panel() == nullptr;
    };
    controller->show();
    QTest::keyClicks(editor(), QStringLiteral("Buy milk"));
    QTest::keyClick(editor(), Qt::Key_Return);
    QTest::keyClicks(editor(), QStringLiteral("and eggs"));
    ASSERT_TRUE(letGo());
    EXPECT_EQ(fileBytes(), "Buy milk\nand eggs");

    controller->show();
    ASSERT_EQ(editor()->toPlainText(), QStringLiteral("Buy milk\nand eggs"));
    EXPECT_EQ(controller->content()->statusLabel()->text(), QStringLiteral("4 words"));
    QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
    const QString undone = editor()->toPlainText();
    EXPECT_TRUE(undone.size() < 17 && QStringLiteral("Buy milk\nand eggs").startsWith(undone))
        << undone.toStdString();
    EXPECT_EQ(controller->content()->statusLabel()->text(), NotesTextStatus::text(undone));
    QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("Buy milk\nand eggs")) << "and redone";
    QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
    controller->hide();
    EXPECT_EQ(fileBytes(), undone.isEmpty() ? QByteArray("<missing>") : undone.toUtf8());

    // Let go again, then cleared from elsewhere (the settings' Clear Note…).
    controller->show();
    QTest::keyClicks(editor(), QStringLiteral(" more"));
    ASSERT_TRUE(letGo());
    alerts.responses = {Alert::kFirstButton};
    controller->clearWithConfirmation(false);
    controller->show();
    EXPECT_EQ(editor()->toPlainText(), QString());
    EXPECT_FALSE(editor()->document()->isUndoAvailable()) << "nothing of the cleared note comes back";
}

TEST_F(NotesWindowControllerTest, QuittingMayCloseIt) {
    // Quitting closes every window first and gives up when one refuses.
    controller->show();
    EXPECT_TRUE(controller->panel()->close());
}

TEST_F(NotesWindowControllerTest, FocusGoesBackOnlyToTheProgramLastSwitchedToAndOnlyWhileWeAreInFront) {
    controller->show();
    // The user switched to the browser while the notepad was open, then
    // came back to it.
    windows.frontmost = kBrowser;
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(controller->panel(), &deactivate);
    windows.frontmost = kOurs;
    controller->hide();
    ASSERT_EQ(windows.activated.size(), 1u);
    EXPECT_EQ(windows.activated[0], kBrowser);

    // Another program in front when the notepad hides: nobody is activated.
    windows.activated.clear();
    windows.frontmost = kEditor;
    controller->show();
    windows.frontmost = kBrowser;
    controller->hide();
    EXPECT_TRUE(windows.activated.empty());

    // The remembered program quit meanwhile.
    windows.frontmost = kEditor;
    controller->show();
    windows.terminatedWindows.insert(kEditor.window);
    windows.frontmost = kOurs;
    controller->hide();
    EXPECT_TRUE(windows.activated.empty());
}

TEST_F(NotesWindowControllerTest, AQuestionOfOursInBetweenKeepsTheProgramToGoBackTo) {
    controller->show();
    // "Clear the note?" takes the focus, is answered, and the notepad has it
    // again when it closes.
    windows.frontmost = kOurs;
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(controller->panel(), &deactivate);
    controller->hide();
    ASSERT_EQ(windows.activated.size(), 1u);
    EXPECT_EQ(windows.activated[0], kEditor);

    // The user went on in a pin of ours and closed the notepad from there:
    // the pin keeps the focus.
    windows.activated.clear();
    windows.frontmost = kEditor;
    controller->show();
    QWidget pin;
    pin.show();
    windows.frontmost =
        RunningApplication{std::uint32_t(pin.winId()), FakeWindowSystem::kOwnPid, QStringLiteral("Tarnwick")};
    QApplication::sendEvent(controller->panel(), &deactivate);
    controller->hide();
    EXPECT_TRUE(windows.activated.empty());
}

TEST_F(NotesWindowControllerTest, OpacityFollowsTheSliderAndTheSettingWithoutLooping) {
    controller->show();
    NotesContentView* content = controller->content();
    content->opacitySlider()->setValue(500);
    EXPECT_DOUBLE_EQ(settings.settings().notes.backgroundOpacity, 0.5);
    EXPECT_DOUBLE_EQ(content->backgroundOpacity(), 0.5);

    AppSettings next = settings.settings();
    next.notes.backgroundOpacity = 0.7;
    settings.setSettings(next);
    controller->applyPreferences();
    EXPECT_DOUBLE_EQ(content->backgroundOpacity(), 0.7);
    EXPECT_EQ(content->opacitySlider()->value(), 700);

    // Within the tolerance nothing moves.
    next.notes.backgroundOpacity = 0.7005;
    settings.setSettings(next);
    controller->applyPreferences();
    EXPECT_DOUBLE_EQ(content->backgroundOpacity(), 0.7);

    // Out of range is shown clamped, and not written back.
    next.notes.backgroundOpacity = 5;
    settings.setSettings(next);
    controller->applyPreferences();
    EXPECT_DOUBLE_EQ(content->backgroundOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(settings.settings().notes.backgroundOpacity, 5);
}

TEST_F(NotesWindowControllerTest, ClearAsksUnlessEmptyAndCancelKeepsEverything) {
    controller->show();
    controller->clearWithConfirmation(true);
    EXPECT_TRUE(alerts.shown.empty()) << "an empty note needs no question";

    type("precious");
    controller->flushNote();
    alerts.responses = {Alert::kSecondButton};  // Cancel
    controller->clearWithConfirmation(true);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, QStringLiteral("Clear the note?"));
    EXPECT_EQ(alerts.shown[0].buttons, (QStringList{QStringLiteral("Clear"), QStringLiteral("Cancel")}));
    EXPECT_EQ(alerts.shown[0].returnButton(), 1) << "Return cancels";
    EXPECT_EQ(alerts.shown[0].destructiveButton, 0);
    EXPECT_EQ(fileBytes(), "precious");
    EXPECT_EQ(controller->content()->textView()->toPlainText(), QStringLiteral("precious"));

    alerts.responses = {Alert::kFirstButton};
    controller->clearWithConfirmation(true);
    EXPECT_EQ(fileBytes(), "<missing>");
    EXPECT_EQ(controller->content()->textView()->toPlainText(), QString());
    EXPECT_EQ(controller->content()->statusLabel()->text(), QStringLiteral("Empty note"));
    EXPECT_FALSE(controller->content()->placeholder()->isHidden());
    scheduler.advance(1);
    EXPECT_EQ(fileBytes(), "<missing>") << "the clear is not undone by a late save";
}

TEST_F(NotesWindowControllerTest, SavingACopyTakesTheTextOfTheMomentTheDialogOpened) {
    controller->show();
    type("first");
    controller->saveAs();
    ASSERT_EQ(savePrompt.asks, 1);
    EXPECT_EQ(savePrompt.lastRequest.title, QStringLiteral("Save Notes"));
    EXPECT_EQ(savePrompt.lastRequest.fileName, QStringLiteral("Notes.txt"));
    type(" and more");
    const QString copy = dir.path() + "/copy.txt";
    savePrompt.answerWith(copy);
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "first");
    EXPECT_TRUE(alerts.shown.empty());

    // A folder that does not exist: the user is told, the note is untouched.
    controller->saveAs();
    savePrompt.answerWith(dir.path() + "/missing/folder/copy.txt");
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, QStringLiteral("Could not save the note"));
    EXPECT_FALSE(alerts.shown[0].informativeText.isEmpty());
    EXPECT_EQ(controller->content()->textView()->toPlainText(), QStringLiteral("first and more"));

    // Cancelled: nothing.
    controller->saveAs();
    savePrompt.answerWith(std::nullopt);
    EXPECT_EQ(alerts.shown.size(), 1u);
}

// A note file too large to open: the notepad opens empty and says so once;
// the file stays as it is until the user types, and is then kept whole
// beside the new note.
TEST_F(NotesWindowControllerTest, ANoteTooLargeToOpenIsToldOnceAndKeptWhole) {
    QDir().mkpath(dir.path());
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(NotesFileStore::kMaximumBytes + 1));
    }
    controller->show();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, QStringLiteral("The note is too large to open"));
    EXPECT_TRUE(alerts.shown[0].informativeText.contains(file()))
        << alerts.shown[0].informativeText.toStdString();
    EXPECT_EQ(controller->content()->textView()->toPlainText(), QString());
    controller->hide();
    EXPECT_EQ(QFileInfo(file()).size(), NotesFileStore::kMaximumBytes + 1) << "hiding leaves it as it is";
    controller->show();
    EXPECT_EQ(alerts.shown.size(), 1u) << "told once";

    type("a new note");
    controller->hide();
    EXPECT_EQ(fileBytes(), "a new note");
    const QStringList aside = QDir(dir.path()).entryList({"notes.txt.unreadable-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(dir.filePath(aside.first())).size(), NotesFileStore::kMaximumBytes + 1);
}

// A note's file that cannot be read (not UTF-8 text, a FIFO, a folder, a
// link to nothing in its place) is told when the notepad opens, once; the
// notepad starts empty, the file stays as it is until the user types and is
// then kept beside the new note.
TEST_F(NotesWindowControllerTest, AnUnreadableNoteIsToldOnceAndKeptAside) {
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        const char* told;
    } cases[] = {
        {"not UTF-8",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("caf\xe9 au lait");
         },
         "does not hold UTF-8 text"},
        {"a FIFO", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path), 0600), 0); },
         "is not a regular file"},
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }, "is a folder, not a file"},
        {"a dangling link", [](const QString& path) { ASSERT_TRUE(QFile::link(path + ".gone", path)); },
         "is a link to a file that does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller.reset();
        alerts.shown.clear();
        for (const QString& name :
             QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            QFileInfo(dir.filePath(name)).isDir() && !QFileInfo(dir.filePath(name)).isSymLink()
                ? (void)QDir(dir.filePath(name)).removeRecursively()
                : (void)QFile::remove(dir.filePath(name));
        c.make(file());
        controller = std::make_unique<NotesWindowController>(
            NotesWindowController::Services{settings, scheduler, focus, windows, dialogs, hud, defaults,
                                            savePrompt, [] { return QPoint(10, 10); }, nullptr},
            std::make_unique<NotesStore>(NotesFileStore(QUrl::fromLocalFile(file())), scheduler));
        controller->show();
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].message, QStringLiteral("The note could not be read"));
        EXPECT_TRUE(alerts.shown[0].informativeText.contains(file() + " " + c.told))
            << alerts.shown[0].informativeText.toStdString();
        EXPECT_EQ(controller->content()->textView()->toPlainText(), QString());
        EXPECT_TRUE(controller->content()->placeholder()->isVisibleTo(controller->panel()));
        controller->hide();
        controller->show();
        EXPECT_EQ(alerts.shown.size(), 1u) << "told once";
        const QFileInfo before(file());
        EXPECT_TRUE(before.exists() || before.isSymLink()) << "left as it is";

        type("a new note");
        controller->hide();
        EXPECT_EQ(fileBytes(), "a new note");
        const QStringList aside =
            QDir(dir.path()).entryList({"notes.txt.unreadable-*"}, QDir::AllEntries | QDir::System);
        EXPECT_EQ(aside.size(), 1);
    }
}

// The note's file keeps its bytes where the user did not edit: line ends of
// every kind, no-break spaces, line separators and a byte order mark come
// back as they were; a save with no edit rewrites nothing, an edit keeps
// the other lines as they are, and a new line takes the note's line end.
TEST_F(NotesWindowControllerTest, TheFileKeepsItsBytesWhereTheUserDidNotEdit) {
    const struct {
        const char* name;
        QByteArray file;
        QByteArray afterEdit;  // "!" typed at the start, then Return and "new" at the end
    } cases[] = {
        {"CRLF", "one\r\ntwo\r\nthree", "!one\r\ntwo\r\nthree\r\nnew"},
        {"CR", "one\rtwo\r", "!one\rtwo\r\rnew"},
        {"mixed", "one\r\ntwo\nthree\rfour", "!one\r\ntwo\nthree\rfour\rnew"},
        {"no-break spaces",
         "a\xc2\xa0"
         "b\n\xc2\xa0\xc2\xa0"
         "indent",
         "!a\xc2\xa0"
         "b\n\xc2\xa0\xc2\xa0"
         "indent\nnew"},
        {"line separator", "soft\xe2\x80\xa8wrap\r\nend", "!soft\xe2\x80\xa8wrap\r\nend\r\nnew"},
        {"byte order mark", "\xef\xbb\xbfhello\r\n", "\xef\xbb\xbf!hello\r\n\r\nnew"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller.reset();
        writeFile(c.file);
        controller = std::make_unique<NotesWindowController>(
            NotesWindowController::Services{settings, scheduler, focus, windows, dialogs, hud, defaults,
                                            savePrompt, [] { return QPoint(10, 10); }, nullptr},
            std::make_unique<NotesStore>(NotesFileStore(QUrl::fromLocalFile(file())), scheduler));
        controller->show();
        QPlainTextEdit* editor = controller->content()->textView();
        // Moving around is no edit.
        QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Down);
        controller->hide();
        EXPECT_EQ(fileBytes(), c.file) << "no edit, no change";

        controller->show();
        QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
        if (c.file.startsWith("\xef\xbb\xbf")) QTest::keyClick(editor, Qt::Key_Right);
        QTest::keyClicks(editor, QStringLiteral("!"));
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("new"));
        scheduler.advance(NotesStore::kSaveDelay);
        EXPECT_EQ(fileBytes(), c.afterEdit);
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        EXPECT_EQ(controller->content()->editor()->noteLength(), QString(utf8.decode(c.afterEdit)).size());
    }
}

// A paste that would take the note past what its file may hold puts nothing
// in and says why, in the notepad's toast; a paste within it goes in.
TEST_F(NotesWindowControllerTest, APasteTooLargeForTheNoteIsRefusedAndToldWhy) {
    controller->show();
    type("kept");
    QGuiApplication::clipboard()->setText(QString(NotesFileStore::kMaximumBytes, QLatin1Char('x')));
    controller->content()->textView()->paste();
    EXPECT_EQ(controller->content()->textView()->toPlainText(), QStringLiteral("kept"));
    EXPECT_TRUE(hud.isOnScreen());
    EXPECT_TRUE(hud.message().startsWith(QStringLiteral("Nothing pasted: the note would grow past")))
        << hud.message().toStdString();

    QGuiApplication::clipboard()->setText(QStringLiteral(" and pasted"));
    controller->content()->textView()->paste();
    EXPECT_EQ(controller->content()->textView()->toPlainText(), QStringLiteral("kept and pasted"));
    QGuiApplication::clipboard()->clear();
}

// A long note goes into the editor piece by piece; what the user types
// meanwhile is kept, and nothing is ever saved from a note not all in.
TEST_F(NotesWindowControllerTest, ALongNoteGoesInByPiecesAndTypingMeanwhileIsKept) {
    QByteArray note;
    while (note.size() < 3 * NotesContentView::kFillPiece) note += "a line of the long note\n";
    writeFile(note);
    controller->show();
    QPlainTextEdit* editor = controller->content()->textView();
    ASSERT_FALSE(controller->content()->holdsWholeNote());
    EXPECT_LT(editor->document()->characterCount(), note.size());
    QTextCursor(editor->document()).insertText(QStringLiteral("Early "));
    controller->flushNote();
    EXPECT_EQ(fileBytes(), note) << "not a note cut short";

    while (!controller->content()->holdsWholeNote()) QCoreApplication::processEvents();
    EXPECT_EQ(controller->content()->statusLabel()->text(),
              NotesTextStatus::text(QString::fromUtf8("Early " + note)));
    controller->hide();
    EXPECT_EQ(fileBytes(), "Early " + note);
}

// A new run puts the caret where the last one left it (kept at hiding and
// at quit), or at the end of the note when none was kept or the note was
// changed meanwhile, so that typing goes on after what is there.
TEST_F(NotesWindowControllerTest, TheCaretComesBackWhereTheLastRunLeftItOrAtTheEnd) {
    writeFile("first line\nsecond");
    const auto restart = [&] {
        controller.reset();
        controller = std::make_unique<NotesWindowController>(
            NotesWindowController::Services{settings, scheduler, focus, windows, dialogs, hud, defaults,
                                            savePrompt, [] { return QPoint(10, 10); }, nullptr},
            std::make_unique<NotesStore>(NotesFileStore(QUrl::fromLocalFile(file())), scheduler));
        controller->show();
    };
    controller->show();
    type(" and last");
    EXPECT_EQ(controller->content()->caretPosition(), 26) << "nothing kept: at the end";
    controller->hide();
    EXPECT_EQ(fileBytes(), "first line\nsecond and last");

    restart();
    EXPECT_EQ(controller->content()->caretPosition(), 26);
    QTextCursor caret = controller->content()->textView()->textCursor();
    caret.setPosition(5);
    controller->content()->textView()->setTextCursor(caret);
    controller->flushNote();  // as at quit, the window still showing

    restart();
    EXPECT_EQ(controller->content()->caretPosition(), 5);
    type("!");
    controller->hide();
    EXPECT_EQ(fileBytes(), "first! line\nsecond and last");

    writeFile("changed by another program");
    restart();
    EXPECT_EQ(controller->content()->caretPosition(), 26);
}

// Keys typed while a note of one long line still goes in land after the
// whole note, where the caret opens.
TEST_F(NotesWindowControllerTest, KeysTypedWhileALongLineGoesInLandAfterIt) {
    QByteArray note;
    while (note.size() < 3 * NotesContentView::kFillPiece) note += "words of one long line ";
    writeFile(note);
    controller->show();
    QPlainTextEdit* editor = controller->content()->textView();
    ASSERT_FALSE(controller->content()->holdsWholeNote());
    QTest::keyClicks(editor, QStringLiteral("Ok"));
    QCoreApplication::processEvents();
    QTest::keyClicks(editor, QStringLiteral(" then"));
    while (!controller->content()->holdsWholeNote()) QCoreApplication::processEvents();
    QTest::keyClicks(editor, QStringLiteral(" more"));
    controller->hide();
    const QByteArray saved = fileBytes();
    EXPECT_TRUE(saved == note + "Ok then more")
        << saved.size() << " bytes, \"Ok\" at " << saved.indexOf("Ok") << " of " << note.size() << ": "
        << saved.right(40).toStdString();
}

// The word count follows edits that split, join and replace paragraphs.
TEST_F(NotesWindowControllerTest, TheWordCountFollowsEveryKindOfEdit) {
    controller->show();
    QPlainTextEdit* editor = controller->content()->textView();
    const auto count = [&] { return controller->content()->statusLabel()->text(); };
    const auto expected = [&] { return NotesTextStatus::text(editor->toPlainText()); };
    type("one two\nthree four five\nsix");
    EXPECT_EQ(count(), QStringLiteral("6 words"));
    QTextCursor cursor(editor->document());
    cursor.setPosition(7);  // the end of "two": join the first two lines
    cursor.deleteChar();
    EXPECT_EQ(count(), QStringLiteral("5 words"));
    EXPECT_EQ(count(), expected());
    cursor.insertText(QStringLiteral("\n\nseven "));
    EXPECT_EQ(count(), QStringLiteral("7 words"));
    cursor.setPosition(0);
    cursor.setPosition(editor->document()->characterCount() - 4, QTextCursor::KeepAnchor);
    cursor.insertText(QStringLiteral("x"));
    EXPECT_EQ(count(), expected());
    EXPECT_EQ(count(), QStringLiteral("1 word"));
    editor->undo();
    EXPECT_EQ(count(), QStringLiteral("7 words"));
    editor->clear();
    EXPECT_EQ(count(), QStringLiteral("Empty note"));
}

// The dictionary is asked for when the window shows, kept while it comes
// back soon, let go once it has been hidden a while, and asked for again
// (and used) at the next showing.
TEST_F(NotesWindowControllerTest, TheDictionaryGoesWhileTheWindowStaysHiddenAndComesBackWithIt) {
    std::atomic<int> made = 0;
    QPointer<NotesSpellChecking> alive;
    auto store = std::make_unique<NotesStore>(NotesFileStore(QUrl::fromLocalFile(file())), scheduler);
    NotesWindowController notes(
        NotesWindowController::Services{settings, scheduler, focus, windows, dialogs, hud, defaults,
                                        savePrompt, [] { return QPoint(10, 10); },
                                        [&made]() -> std::unique_ptr<ISpellChecker> {
                                            ++made;
                                            auto checker = std::make_unique<FakeSpellChecker>();
                                            checker->words = {QStringLiteral("milk")};
                                            return checker;
                                        }},
        std::move(store));
    const auto spelling = [&] { return notes.spelling(); };
    // The dictionary opens on a thread of its own and is handed over.
    const auto arrives = [&] {
        QDeadlineTimer deadline(10000);
        while (!spelling() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return spelling() != nullptr;
    };
    const auto misspelledAtStart = [&] {
        QTextCursor found = spelling()->misspelledWordAt(
            notes.content()
                ->textView()
                ->cursorRect(QTextCursor(notes.content()->textView()->document()))
                .center());
        return !found.isNull();
    };
    EXPECT_EQ(made, 0) << "nothing before the window is shown";
    notes.show();
    ASSERT_TRUE(arrives());
    ASSERT_EQ(made, 1);
    alive = spelling();

    notes.hide();
    scheduler.advance(NotesWindowController::kDictionaryKeepSeconds - 1);
    EXPECT_TRUE(alive) << "kept for a quick return";
    notes.show();
    notes.hide();
    scheduler.advance(NotesWindowController::kDictionaryKeepSeconds - 1);
    EXPECT_TRUE(alive) << "every hiding starts the wait again";
    EXPECT_EQ(made, 1);
    scheduler.advance(2);
    EXPECT_FALSE(alive);

    notes.show();
    ASSERT_TRUE(arrives());
    EXPECT_EQ(made, 2);
    notes.content()->textView()->setPlainText(QStringLiteral("mlik"));
    EXPECT_TRUE(misspelledAtStart()) << "the new dictionary checks the note";
    scheduler.advance(NotesWindowController::kDictionaryKeepSeconds * 2);
    EXPECT_NE(spelling(), nullptr) << "never taken from a window that shows";
}

}  // namespace
}  // namespace tolva
