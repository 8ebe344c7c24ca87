#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "fakes/fake_alert_presenter.h"
#include "fakes/scripted_save_prompt.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/fake/fake_window_system.h"
#include "screenshot/background_work.h"
#include "screenshot/screenshot_editor_canvas.h"
#include "screenshot/screenshot_editor_controller.h"
#include "screenshot/screenshot_editor_view.h"
#include "screenshot/screenshot_editor_window.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/hud.h"

namespace tolva {
namespace {

// Work and its answer at once, or the answer held until the test delivers
// it, the way the event loop would deliver it later.
class StepBackgroundWork final : public IBackgroundWork {
public:
    // The work itself runs at once even when answers are held. The file is then already written,
    // and only the part that reports back to the controller waits. Work may return an empty
    // continuation, which is skipped here and in deliverAll().
    void run(std::function<Continuation()> work) override {
        Continuation next = work();
        if (holdAnswers) {
            held.push_back(std::move(next));
        } else if (next) {
            next();
        }
    }
    void deliverAll() {
        // Takes the list away before running anything, so an answer that starts more work can add
        // to `held` without disturbing the loop. The clear() makes `held` surely empty, which a
        // move alone does not promise.
        auto answers = std::move(held);
        held.clear();
        for (auto& next : answers)
            if (next) next();
    }
    bool holdAnswers = false;
    std::vector<Continuation> held;
};

// A file that is missing or cannot be opened gives empty bytes, so this alone cannot tell it from
// an empty file.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ScreenshotEditorControllerTest : public ::testing::Test {
protected:
    ScreenshotEditorControllerTest() {
        QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        shot = dir.filePath(QStringLiteral("Screenshot 1.png"));
        image.save(shot);
        // The bytes as first saved. Comparing with them shows whether a file was rewritten, even
        // with the same picture.
        original = contents(shot);
    }

    // These three helpers dereference what the controller holds, so they may be used only while a
    // window is open; before open() and after close() the pointers are null.
    ScreenshotEditorView& view() { return *controller.editorView(); }
    ScreenshotEditorCanvas& canvas() { return view().canvas(); }
    ScreenshotEditorWindow& window() { return *controller.window(); }

    // Fills the picture with blue where the user clicks, like the Fill tool.
    void fillBlue() {
        // The tests do not show the window, so its layouts are made to run here. The canvas must
        // have its final size before the middle of the picture is worked out for the click.
        window().layout()->activate();
        view().layout()->activate();
        // The button's id in the group is the value of the tool in the enum, so the tool is chosen
        // by a click, as a user would do it.
        view().toolGroup()->button(int(ScreenshotEditorCanvas::Tool::bucket))->click();
        view().setColor(QColor(0, 0, 255));
        // One click in the middle is enough: the picture is a single colour, so the fill reaches
        // all of it. That is why the tests can look at the pixel (5, 5) afterwards.
        const QPointF at = canvas().imageDisplayRect().center();
        QMouseEvent press(QEvent::MouseButtonPress, at, canvas().mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, canvas().mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas(), &release);
    }

    // A key press as the focused canvas receives it, passed up like Qt does.
    bool key(Qt::Key k, Qt::KeyboardModifiers modifiers) {
        // Qt sends a ShortcutOverride ahead of a real key press, so that the focused widget can
        // claim the key before it is treated as a shortcut. Both are sent to keep that order.
        QKeyEvent override(QEvent::ShortcutOverride, k, modifiers);
        QApplication::sendEvent(&canvas(), &override);
        QKeyEvent press(QEvent::KeyPress, k, modifiers);
        QApplication::sendEvent(&canvas(), &press);
        // True when the canvas or one of its parents took the key, false when nobody did.
        return press.isAccepted();
    }

    std::vector<QString> alertTexts() const {
        // Joins both texts of each alert into one string, so that a single comparison covers their
        // wording, number and order.
        std::vector<QString> texts;
        for (const Alert& a : alerts.shown) texts.push_back(a.message + " / " + a.informativeText);
        return texts;
    }

    QTemporaryDir dir;
    QString shot;
    QByteArray original;
    FakeAlertPresenter alerts;
    FakeWindowSystem windowSystem;
    FocusRestorer focus{windowSystem};
    Dialogs dialogs{alerts, focus};
    FakeScheduler scheduler;
    HUD hud{scheduler, [] { return false; }, [] { return QPoint(10, 10); }};
    ScriptedSavePrompt savePrompt;
    StepBackgroundWork saveWork;
    // Declared last because it is given the objects above. It is built after them and destroyed
    // before them, so they are there for as long as it exists.
    ScreenshotEditorController controller{{dialogs, hud, savePrompt, windowSystem, &saveWork}};
};

TEST_F(ScreenshotEditorControllerTest, FilesThatCannotBeOpenedAreReportedAndChangeNothing) {
    QFile(dir.filePath(QStringLiteral("notes.png"))).open(QIODevice::WriteOnly);
    {
        QFile text(dir.filePath(QStringLiteral("notes.png")));
        text.open(QIODevice::WriteOnly);
        text.write("just some text");
    }
    {
        QFile truncated(dir.filePath(QStringLiteral("truncated.png")));
        truncated.open(QIODevice::WriteOnly);
        // The first 60 bytes still contain the PNG signature and header, which take 33, but not
        // the whole picture. The format is recognized and decoding fails, which gives another
        // message than the text file does.
        truncated.write(original.left(60));
    }
    // A named pipe has no end to read to, and opening one for reading normally blocks until
    // somebody writes. The check for a regular file has to come before that.
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    controller.open(dir.filePath(QStringLiteral("missing.png")));
    controller.open(dir.filePath(QStringLiteral("notes.png")));
    controller.open(dir.filePath(QStringLiteral("truncated.png")));
    controller.open(fifo);  // returns at once instead of waiting for a writer
    EXPECT_EQ(alertTexts(),
              (std::vector<QString>{
                  QStringLiteral("Could not open the screenshot / No such file or directory"),
                  QStringLiteral("Could not open the screenshot / The file is not a readable image."),
                  QStringLiteral("Could not open the screenshot / The image could not be decoded."),
                  QStringLiteral("Could not open the screenshot / The file is not a regular file."),
              }));
    for (const Alert& a : alerts.shown) {
        EXPECT_EQ(a.style, AlertStyle::warning);
        EXPECT_EQ(a.buttons, QStringList{QStringLiteral("OK")});
    }
    EXPECT_EQ(controller.window(), nullptr);

    // A window already showing a file keeps it.
    controller.open(shot);
    // Remembers the view itself, so that a failed open() which rebuilt the same file in a new view
    // would be noticed.
    ScreenshotEditorView* shown = controller.editorView();
    controller.open(dir.filePath(QStringLiteral("missing.png")));
    EXPECT_EQ(controller.editorView(), shown);
    EXPECT_EQ(controller.currentPath(), shot);
}

TEST_F(ScreenshotEditorControllerTest, ASecondFileReplacesTheFirstInTheSameWindow) {
    controller.open(shot);
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Edit — Screenshot 1.png"));
    EXPECT_EQ(window().size(), ScreenshotEditorWindow::kContentSize);
    EXPECT_EQ(windowSystem.ownActivations.size(), 1u);
    fillBlue();
    ASSERT_TRUE(canvas().canUndo());

    const QString second = dir.filePath(QStringLiteral("Screenshot 2.png"));
    QFile::copy(shot, second);
    ScreenshotEditorWindow* first = controller.window();
    // Moves the window away from where it was first placed; otherwise a window that was placed
    // anew could pass for one that had stayed.
    window().move(40, 50);
    const QPoint where = window().pos();
    controller.open(second);
    EXPECT_EQ(controller.window(), first);
    EXPECT_EQ(window().pos(), where);
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Edit — Screenshot 2.png"));
    EXPECT_FALSE(canvas().canUndo());  // the first file's edits are gone
    EXPECT_EQ(controller.currentPath(), second);

    controller.close();
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_FALSE(controller.currentPath());
    // After close() the next open() has to build a new window, which starts at the standard size
    // again.
    controller.open(shot);
    EXPECT_EQ(window().size(), ScreenshotEditorWindow::kContentSize);
}

TEST_F(ScreenshotEditorControllerTest, TheWindowsShortcutsSaveUndoAndRedo) {
    controller.open(shot);
    EXPECT_FALSE(view().undoButton()->isEnabled());
    EXPECT_FALSE(view().redoButton()->isEnabled());
    fillBlue();
    EXPECT_TRUE(view().undoButton()->isEnabled());

    EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_FALSE(view().undoButton()->isEnabled());
    EXPECT_TRUE(view().redoButton()->isEnabled());
    EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(view().undoButton()->isEnabled());
    EXPECT_FALSE(view().redoButton()->isEnabled());

    // Alt is not looked at: Ctrl+Alt+S saves like Ctrl+S.
    EXPECT_TRUE(key(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(hud.message(), QStringLiteral("Saved Screenshot 1.png"));
    // Reads the file back from disk, so it proves more than the toast does: the blue has reached
    // the saved picture.
    EXPECT_EQ(QImage(shot).pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_TRUE(alerts.shown.empty());
    // Saving keeps the history.
    EXPECT_TRUE(canvas().canUndo());

    // Ctrl+X belongs to no command here, so the key must come back not accepted.
    EXPECT_FALSE(key(Qt::Key_X, Qt::ControlModifier));
}

TEST_F(ScreenshotEditorControllerTest, SaveAsWritesACopyAndALaterSaveStillWritesTheOpenedFile) {
    controller.open(shot);
    fillBlue();
    EXPECT_TRUE(key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier));
    // The prompt does not answer by itself. The request stays open until answerWith(), so it can
    // be examined first: it suggests the opened file's own name and folder.
    ASSERT_EQ(savePrompt.asks, 1);
    EXPECT_EQ(savePrompt.lastRequest.fileName, QStringLiteral("Screenshot 1.png"));
    EXPECT_EQ(savePrompt.lastRequest.directory, dir.path());
    EXPECT_EQ(savePrompt.lastWindow, controller.window());

    const QString copy = dir.filePath(QStringLiteral("copy.jpg"));
    savePrompt.answerWith(copy);
    // The picture came from a PNG, but the chosen name ends in .jpg, and the name decides the
    // format of the copy.
    EXPECT_EQ(QImageReader(copy).format(), "jpeg");
    EXPECT_EQ(hud.message(), QStringLiteral("Saved copy to copy.jpg"));
    EXPECT_EQ(contents(shot), original);
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Edit — Screenshot 1.png"));

    // Saving a copy does not change which file is being edited: this save goes to the opened file,
    // not to copy.jpg.
    view().saveButton()->click();
    EXPECT_EQ(QImage(shot).pixel(5, 5), qRgb(0, 0, 255));

    // Cancelling does nothing.
    view().saveAsButton()->click();
    // No path means that the user cancelled, which is not a failure and so brings up no alert.
    savePrompt.answerWith(std::nullopt);
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(ScreenshotEditorControllerTest, FailedSavesTellTheUserAndLeaveTheFileAsItWas) {
    // An image named like a text file can be edited but not saved over.
    const QString named = dir.filePath(QStringLiteral("shot.txt"));
    // Opening goes by the content, which is still a PNG, while saving goes by the name, and .txt
    // is no picture format. The file therefore opens but cannot be written back.
    QFile::copy(shot, named);
    controller.open(named);
    fillBlue();
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(contents(named), original);

    // The opened file vanished meanwhile.
    controller.open(shot);
    fillBlue();
    // The save must fail here and not create the file again, as the check below confirms.
    QFile::remove(shot);
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(QFileInfo::exists(shot));

    EXPECT_EQ(
        alertTexts(),
        (std::vector<QString>{
            QStringLiteral("Could not save the screenshot / The file format is not supported."),
            QStringLiteral("Could not save the screenshot / The edited screenshot could not be written."),
        }));
    // Looks at the first five letters only, so neither "Saved ..." nor "Saved copy to ..." may
    // have been shown.
    EXPECT_NE(hud.message().left(5), QStringLiteral("Saved"));
}

TEST_F(ScreenshotEditorControllerTest, AnEditRefusedForWantOfMemoryIsToldInAToast) {
    controller.open(shot);
    // The function belongs to the canvas, which exists only once a file is open, so it is replaced
    // after open().
    canvas().allocate = [](QSize) { return QImage(); };
    fillBlue();
    EXPECT_EQ(hud.message(), QStringLiteral("There is not enough memory for this edit."));
    EXPECT_FALSE(canvas().canUndo());
}

TEST_F(ScreenshotEditorControllerTest, APictureTooLargeToEditIsRefusedBeforeItIsDecoded) {
    // 65 megapixels that take a few kilobytes on disk.
    QImage huge(8125, 8000, QImage::Format_Mono);
    huge.fill(0);
    const QString path = dir.filePath(QStringLiteral("Screenshot huge.png"));
    ASSERT_TRUE(huge.save(path));
    // Lets go of the picture before the controller opens the file, so the two are not in memory
    // together.
    huge = QImage();
    controller.open(path);
    EXPECT_EQ(alertTexts(), (std::vector<QString>{QStringLiteral(
                                "The picture is too large to edit / It is 8125 × 8000 pixels; the editor opens "
                                "pictures of at most 64 megapixels.")}));
    EXPECT_EQ(controller.window(), nullptr);

    // Just under the limit opens.
    QImage large(8000, 8000, QImage::Format_Mono);
    large.fill(0);
    const QString fits = dir.filePath(QStringLiteral("Screenshot large.png"));
    ASSERT_TRUE(large.save(fits));
    controller.open(fits);
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_EQ(canvas().image().size(), QSize(8000, 8000));
}

TEST_F(ScreenshotEditorControllerTest, ClosingTheWindowFreesThePictureTheUndoStepsAndTheCanvas) {
    controller.open(shot);
    fillBlue();
    fillBlue();
    // A QPointer turns null when its object is destroyed, so these two tell later whether the view
    // and the window are really gone. Inside this test they hide the fixture's helpers of the same
    // names.
    QPointer<ScreenshotEditorView> view = controller.editorView();
    QPointer<ScreenshotEditorWindow> window = controller.window();
    ASSERT_TRUE(view);
    window->close();  // the user's close button
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_EQ(controller.editorView(), nullptr);
    EXPECT_FALSE(controller.currentPath());
    // The controller has already let go of both, but deletion put off with deleteLater() waits for
    // an event loop, and none runs in this test. Sending those events by hand carries it out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view);
    EXPECT_FALSE(window);

    // Opening again starts afresh.
    controller.open(shot);
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_FALSE(canvas().canUndo());
}

TEST_F(ScreenshotEditorControllerTest, ASaveRunsOffTheWindowWhichSaysSoAndAClosedWindowsSaveStillLands) {
    std::vector<QString> events;
    controller.onSaveStarted = [&](const QString& p) { events.push_back(QStringLiteral("started ") + p); };
    controller.onSaveFinished = [&](const QString& p) { events.push_back(QStringLiteral("finished ") + p); };
    // Has to be set before the save starts, or its answer would arrive within the key press and
    // there would be no saving state to look at.
    saveWork.holdAnswers = true;
    controller.open(shot);
    fillBlue();
    key(Qt::Key_S, Qt::ControlModifier);
    // The new bytes are already on disk; what makes the controller count as saving is that the
    // answer has not been delivered.
    EXPECT_TRUE(controller.isSaving());
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Edit — Screenshot 1.png — Saving…"));
    EXPECT_FALSE(view().saveButton()->isEnabled());
    EXPECT_FALSE(view().saveAsButton()->isEnabled());
    // A second save or a copy waits for none: they are not started.
    key(Qt::Key_S, Qt::ControlModifier);
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // The prompt was not even shown: Save As is turned away at the start, not after the user has
    // chosen a name.
    EXPECT_EQ(savePrompt.asks, 0);
    EXPECT_EQ(events, std::vector<QString>{QStringLiteral("started ") + shot});

    // Delivering the answer ends the saving state: the title loses its suffix, the buttons work
    // again, and only now is the save reported as done.
    saveWork.deliverAll();
    EXPECT_FALSE(controller.isSaving());
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Edit — Screenshot 1.png"));
    EXPECT_TRUE(view().saveButton()->isEnabled());
    EXPECT_EQ(hud.message(), QStringLiteral("Saved Screenshot 1.png"));
    EXPECT_EQ(events.back(), QStringLiteral("finished ") + shot);

    // Closed while a copy is written: the window goes at once, the copy
    // lands and says so.
    fillBlue();
    view().saveAsButton()->click();
    const QString copy = dir.filePath(QStringLiteral("Screenshot 1 copy.png"));
    // The copy is written during this call and its answer is held, so the window can be closed
    // before the controller has heard of the result.
    savePrompt.answerWith(copy);
    window().close();
    EXPECT_EQ(controller.window(), nullptr);
    // The answer now finds no window. It must leave the title and buttons alone but still show the
    // toast and call onSaveFinished, here with the path of the copy and not of the opened file.
    saveWork.deliverAll();
    EXPECT_TRUE(QImage(copy).size() == QSize(300, 200));
    EXPECT_EQ(hud.message(), QStringLiteral("Saved copy to Screenshot 1 copy.png"));
    EXPECT_EQ(events.back(), QStringLiteral("finished ") + copy);
}

}  // namespace
}  // namespace tolva
