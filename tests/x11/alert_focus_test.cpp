// An alert raised while another program is in front takes the focus, and the
// focus goes back to that program once the user has answered, with a real
// window manager deciding.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include "notes/notes_content_view.h"
#include "notes/notes_store.h"
#include "notes/notes_window_controller.h"
#include "notes/text_save_file_prompt.h"
#include "platform/linux/ini_defaults_store.h"
#include "platform/qt_scheduler.h"
#include "platform/x11/x11_permission_probe.h"
#include "platform/x11/x11_window_system.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/foreign_window.h"
#include "support/hud.h"
#include "support/qt_alert_presenter.h"
#include "support/settings_store.h"
#include "x11/support/alert_windows.h"
#include "x11/support/screenshot_artefacts.h"
#include "x11/support/window_tree.h"
#include "x11/support/xdotool.h"

namespace tolva {
namespace {

// The real notepad with its own services, its file in a folder of its own.
struct TestNotepad {
    TestNotepad(FocusRestorer& focus, X11WindowSystem& windowSystem, Dialogs& dialogs)
        : notes({settings, scheduler, focus, windowSystem, dialogs, hud, defaults, prompt,
                 [] { return QPoint(900, 200); }},
                std::make_unique<NotesStore>(
                    NotesFileStore(QUrl::fromLocalFile(folder.filePath(QStringLiteral("notes.txt")))),
                    scheduler)) {}

    QtScheduler scheduler;
    IniDefaultsStore defaults;
    SettingsStore settings{defaults, scheduler};
    HUD hud{scheduler, [] { return false; }};
    TextSaveFilePrompt prompt;
    QTemporaryDir folder;
    NotesWindowController notes;
};

class AlertFocusX11Test : public ::testing::Test {
protected:
    // While the next alert is up: waits until it holds the focus, runs
    // `duringAlert`, then answers with Return as the user would.
    void answerNextAlertWithReturn(std::function<void()> duringAlert = {}) {
        alertTookFocus = false;
        auto* timer = new QTimer;
        timer->setInterval(20);
        auto waited = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [=, this] {
            QWidget* box = test::openAlert();
            ++*waited;
            if (!box) return;
            const bool focused = test::activeWindow() == std::uint32_t(box->winId());
            if (!focused && *waited < 250) return;
            timer->stop();
            timer->deleteLater();
            alertTookFocus = focused;
            if (duringAlert) duringAlert();
            if (focused) {
                QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("key"), QStringLiteral("Return")});
            } else if (auto* m = qobject_cast<QMessageBox*>(box)) {
                m->defaultButton()->click();  // never stay stuck in the modal loop
            }
        });
        timer->start();
    }

    // Another program, the "Editor", in front; then our own "Settings"
    // window shown in `settings` and activated over it.
    void activateOurSettingsOverTheEditor(std::unique_ptr<test::ForeignWindow>& editor, QWidget& settings) {
        editor = test::ForeignWindow::spawn(QStringLiteral("Editor"));
        ASSERT_TRUE(editor);
        settings.setWindowTitle(QStringLiteral("Settings"));
        settings.setGeometry(300, 300, 400, 300);
        settings.show();
        ASSERT_TRUE(test::waitUntil([&] { return settings.windowHandle()->isExposed(); }));
        windowSystem.activateOwnWindow(settings.windowHandle());
        ASSERT_TRUE(test::waitUntil([&] { return test::activeWindow() == std::uint32_t(settings.winId()); }));
    }

    X11WindowSystem windowSystem;
    QtAlertPresenter presenter{windowSystem};
    FocusRestorer focus{windowSystem};
    Dialogs dialogs{presenter, focus};
    bool alertTookFocus = false;
};

TEST_F(AlertFocusX11Test, TheWindowSystemSeesTheForeignProgramInFront) {
    auto editor = test::ForeignWindow::spawn(QStringLiteral("Editor"));
    ASSERT_TRUE(editor);
    const auto front = windowSystem.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->window, editor->window());
    EXPECT_EQ(front->pid, editor->pid());
    EXPECT_EQ(front->name, QStringLiteral("TolvaForeign"));
    EXPECT_FALSE(windowSystem.isTerminated(*front));
    EXPECT_EQ(focus.remember(), front);

    editor->quit();
    EXPECT_TRUE(test::waitUntil([&] { return windowSystem.isTerminated(*front); }));
    EXPECT_FALSE(windowSystem.activate(*front));
}

TEST_F(AlertFocusX11Test, TheFocusReturnsToTheProgramThatWasInFront) {
    auto notes = test::ForeignWindow::spawn(QStringLiteral("Notes"), QRect(700, 300, 300, 200));
    auto editor = test::ForeignWindow::spawn(QStringLiteral("Editor"));
    ASSERT_TRUE(editor && notes);
    ASSERT_EQ(test::activeWindow(), editor->window());

    // The user looks at another window while the alert is up and then
    // answers it: the window manager alone would hand the focus to that
    // window, the alert gives it back to the program it interrupted.
    answerNextAlertWithReturn([&] {
        const std::uint32_t alert = std::uint32_t(test::openAlert()->winId());
        test::activateWithXdotool(notes->window());
        test::waitUntil([&] { return test::activeWindow() == notes->window(); });
        test::activateWithXdotool(alert);
        test::waitUntil([&] { return test::activeWindow() == alert; });
    });
    const int response = dialogs.runModal({AlertStyle::informational,
                                           QStringLiteral("Known limitations"),
                                           QStringLiteral("Some windows cannot be captured."),
                                           {QStringLiteral("OK"), QStringLiteral("Cancel")}});
    EXPECT_TRUE(alertTookFocus) << "the alert never got the focus";
    EXPECT_EQ(response, Alert::kFirstButton);
    EXPECT_TRUE(test::waitUntil([&] { return test::activeWindow() == editor->window(); }))
        << "the focus did not come back";
}

TEST_F(AlertFocusX11Test, AProgramThatQuitsDuringTheAlertIsNotReactivated) {
    auto editor = test::ForeignWindow::spawn(QStringLiteral("Editor"));
    auto notes = test::ForeignWindow::spawn(QStringLiteral("Notes"), QRect(700, 300, 300, 200));
    ASSERT_TRUE(editor && notes);
    ASSERT_EQ(test::activeWindow(), notes->window());
    const std::uint32_t gone = notes->window();

    answerNextAlertWithReturn([&] { notes->quit(); });
    bool answered = false;
    dialogs.ask({AlertStyle::informational,
                 QStringLiteral("Title"),
                 QStringLiteral("Message"),
                 {QStringLiteral("OK")}},
                [&](int) { answered = true; });
    ASSERT_TRUE(test::waitUntil([&] { return answered; }, 10000));
    EXPECT_TRUE(alertTookFocus);
    QCoreApplication::processEvents();
    EXPECT_NE(test::activeWindow(), gone);
}

TEST_F(AlertFocusX11Test, AnAlertRaisedOverOurOwnWindowLeavesTheFocusWithUs) {
    std::unique_ptr<test::ForeignWindow> editor;
    QWidget settings;
    ASSERT_NO_FATAL_FAILURE(activateOurSettingsOverTheEditor(editor, settings));

    answerNextAlertWithReturn();
    bool answered = false;
    dialogs.ask({AlertStyle::informational,
                 QStringLiteral("Title"),
                 QStringLiteral("Message"),
                 {QStringLiteral("OK")}},
                [&](int) { answered = true; });
    ASSERT_TRUE(test::waitUntil([&] { return answered; }, 10000));
    EXPECT_TRUE(alertTookFocus);
    test::waitUntil([] { return false; }, 300);  // give a wrong activation the time to happen
    EXPECT_NE(test::activeWindow(), editor->window());
    const auto front = windowSystem.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, QCoreApplication::applicationPid());
}

// A full-screen overlay of ours, outside the window manager's stacking as
// the drawing's is, that counts the keys it gets.
class TestOverlay final : public QWidget {
public:
    explicit TestOverlay(const QRect& frame)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                               Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint) {
        setGeometry(frame);
        setFocusPolicy(Qt::StrongFocus);
        setAutoFillBackground(true);
    }
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// An alert asked while an overlay of ours covers the screen (the drawing's
// "Could not save the screenshot") shows above the overlay and its toolbar
// with the keyboard; Escape answers it, and the overlay has the keyboard
// again, below its toolbar as before.
TEST_F(AlertFocusX11Test, AnAlertAskedOverAnOverlayShowsAboveItAndGivesTheKeyboardBack) {
    std::unique_ptr<test::ForeignWindow> editor;
    QWidget settings;
    ASSERT_NO_FATAL_FAILURE(activateOurSettingsOverTheEditor(editor, settings));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TestOverlay overlay(screen);
    TestOverlay toolbar(QRect(screen.center().x() - 200, screen.top() + 10, 400, 40));
    toolbar.setAttribute(Qt::WA_ShowWithoutActivating);
    overlay.show();
    overlay.raise();
    windowSystem.activateOwnWindow(overlay.windowHandle());
    toolbar.show();
    toolbar.raise();
    const std::uint32_t overlayId = std::uint32_t(overlay.winId());
    const std::uint32_t toolbarId = std::uint32_t(toolbar.winId());
    // As the drawing takes the keyboard; asked again while the window
    // manager may still hand it back to the settings window it took it from.
    ASSERT_TRUE(test::waitUntil([&] {
        if (test::inputFocusWindow() != overlayId && overlay.windowHandle()->isExposed())
            windowSystem.focusOwnOverlay(overlay.windowHandle());
        return test::inputFocusWindow() == overlayId &&
               QGuiApplication::focusWindow() == overlay.windowHandle() &&
               toolbar.windowHandle()->isExposed() &&
               test::stackingIndex(toolbarId) > test::stackingIndex(overlayId);
    }));

    bool answered = false;
    dialogs.ask({AlertStyle::warning,
                 QStringLiteral("Could not save the screenshot"),
                 QStringLiteral("The Desktop folder is read-only."),
                 {QStringLiteral("OK")}},
                [&](int) { answered = true; });
    QWidget* alert = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            alert = test::openAlert();
            return alert && alert->windowHandle()->isExposed() &&
                   test::inputFocusWindow() == std::uint32_t(alert->winId());
        },
        10000))
        << "the alert did not take the keyboard";
    const std::uint32_t alertId = std::uint32_t(alert->winId());
    EXPECT_GT(test::stackingIndex(alertId), test::stackingIndex(overlayId))
        << "the alert is under the overlay";
    EXPECT_GT(test::stackingIndex(alertId), test::stackingIndex(toolbarId));
    EXPECT_TRUE(screen.contains(test::clientRect(alertId))) << "the alert is off the screen";
    test::photographDesktop(QStringLiteral("alert-over-overlay.png"));

    ASSERT_TRUE(test::xdotool(test::args({"key", "Escape"})));
    ASSERT_TRUE(test::waitUntil([&] { return answered && !test::openAlert(); }));
    EXPECT_TRUE(test::waitUntil([&] { return test::inputFocusWindow() == overlayId; }))
        << "the keyboard did not go back to the overlay";
    EXPECT_GT(test::stackingIndex(toolbarId), test::stackingIndex(overlayId))
        << "the overlay covers its toolbar";
    ASSERT_TRUE(test::xdotool(test::args({"key", "a"})));
    EXPECT_TRUE(test::waitUntil([&] { return overlay.keys == 1; })) << "typing does not reach the overlay";
    EXPECT_NE(test::activeWindow(), editor->window());
}

// A question raised from a window of ours hands the focus back to that
// window, not to the program the window manager would pick next: typing
// after Cancel goes on in the notepad.
TEST_F(AlertFocusX11Test, AfterCancelOnClearTheTypedKeysReachTheNotepad) {
    auto shell = test::ForeignWindow::spawn(QStringLiteral("Shell"));
    ASSERT_TRUE(shell);
    ASSERT_TRUE(test::waitUntil([&] { return test::activeWindow() == shell->window(); }));

    TestNotepad pad(focus, windowSystem, dialogs);
    ASSERT_TRUE(pad.folder.isValid());
    NotesWindowController& notes = pad.notes;
    notes.show();
    QWidget* panel = notes.panel();
    ASSERT_TRUE(test::waitUntil([&] { return test::activeWindow() == std::uint32_t(panel->winId()); }));
    QPlainTextEdit* text = notes.content()->textView();
    ASSERT_TRUE(test::xdotool(test::args({"type", "--delay", "15", "abc"})));
    ASSERT_TRUE(test::waitUntil([&] { return text->toPlainText() == QStringLiteral("abc"); }));

    QToolButton* clear = nullptr;
    for (QToolButton* b : notes.content()->findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("Clear")) clear = b;
    ASSERT_TRUE(clear);
    const QPoint at = clear->mapToGlobal(clear->rect().center());

    // The question comes up on the click; Escape answers Cancel.
    bool asked = false;
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        QWidget* box = test::openAlert();
        if (!box || test::activeWindow() != std::uint32_t(box->winId())) return;
        timer->stop();
        timer->deleteLater();
        asked = true;
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    });
    timer->start();
    ASSERT_TRUE(test::xdotool(test::args({"mousemove", at.x(), at.y(), "click", 1})));
    ASSERT_TRUE(test::waitUntil([&] { return asked && !test::openAlert(); }, 10000));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("abc")) << "Cancel keeps the note";

    EXPECT_TRUE(test::waitUntil([&] { return test::activeWindow() == std::uint32_t(panel->winId()); }))
        << "the notepad has the focus again";
    ASSERT_TRUE(test::xdotool(test::args({"type", "--delay", "15", "def"})));
    EXPECT_TRUE(test::waitUntil([&] { return text->toPlainText() == QStringLiteral("abcdef"); }))
        << text->toPlainText().toStdString();
    notes.hide();
}

// After Save… the keyboard stays with the notepad however the dialog ends:
// Escape, a saved file, or OK on the alert that says the file could not be
// written. The program in front before the notepad opened gets none of the
// keys typed next.
TEST_F(AlertFocusX11Test, AfterSaveTheTypedKeysReachTheNotepad) {
    auto shell = test::ForeignWindow::spawn(QStringLiteral("Shell"));
    ASSERT_TRUE(shell);
    ASSERT_TRUE(test::waitUntil([&] { return test::activeWindow() == shell->window(); }));

    TestNotepad pad(focus, windowSystem, dialogs);
    ASSERT_TRUE(pad.folder.isValid());
    QTemporaryDir& folder = pad.folder;
    NotesWindowController& notes = pad.notes;
    notes.show();
    QWidget* panel = notes.panel();
    const auto notepadHasTheKeyboard = [&] { return test::activeWindow() == std::uint32_t(panel->winId()); };
    ASSERT_TRUE(test::waitUntil(notepadHasTheKeyboard));
    QPlainTextEdit* text = notes.content()->textView();
    ASSERT_TRUE(test::xdotool(test::args({"type", "--delay", "15", "a"})));
    ASSERT_TRUE(test::waitUntil([&] { return text->toPlainText() == QStringLiteral("a"); }));

    QToolButton* save = nullptr;
    for (QToolButton* b : notes.content()->findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("Save…")) save = b;
    ASSERT_TRUE(save);

    const QString saved = folder.filePath(QStringLiteral("Saved.txt"));
    // A name under a regular file: no folder can hold it (ENOTDIR), so the
    // write fails for root too, whose permissions open everything else.
    const QString plainFile = folder.filePath(QStringLiteral("plain-file"));
    {
        QFile f(plainFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString unwritable = plainFile + QStringLiteral("/Saved.txt");
    struct Case {
        const char* name;
        QString typedPath;  // typed into the dialog's name field before Return; none: Escape
        bool refused;       // the write fails and an alert says so
    };
    const Case cases[] = {
        {"Escape", QString(), false},
        {"saved", saved, false},
        {"refused", unwritable, true},
    };
    QString expected = QStringLiteral("a");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int shellKeys = shell->keyPresses();
        const QPoint at = save->mapToGlobal(save->rect().center());
        ASSERT_TRUE(test::xdotool(test::args({"mousemove", at.x(), at.y(), "click", 1})));
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                dialog = panel->findChild<QFileDialog*>();
                return dialog && dialog->isVisible() &&
                       test::activeWindow() == std::uint32_t(dialog->winId());
            },
            10000))
            << "the save dialog did not take the keyboard";
        if (c.typedPath.isEmpty()) {
            ASSERT_TRUE(test::xdotool(test::args({"key", "Escape"})));
        } else {
            ASSERT_TRUE(test::xdotool(test::args({"key", "ctrl+a"})));
            ASSERT_TRUE(test::xdotool(test::args({"type", "--delay", "10", c.typedPath})));
            ASSERT_TRUE(test::xdotool(test::args({"key", "Return"})));
        }
        if (c.refused) {
            QWidget* alert = nullptr;
            ASSERT_TRUE(test::waitUntil(
                [&] {
                    alert = test::openAlert();
                    return alert && test::activeWindow() == std::uint32_t(alert->winId());
                },
                10000))
                << "no alert about the failed write";
            EXPECT_EQ(alert->windowTitle(), QStringLiteral("Could not save the note"));
            ASSERT_TRUE(test::xdotool(test::args({"key", "Return"})));
            ASSERT_TRUE(test::waitUntil([&] { return !test::openAlert(); }));
        }
        ASSERT_TRUE(test::waitUntil([&] { return !panel->findChild<QFileDialog*>(); }));
        EXPECT_TRUE(test::waitUntil(notepadHasTheKeyboard)) << "the notepad does not have the keyboard";
        ASSERT_TRUE(test::xdotool(test::args({"type", "--delay", "15", "b"})));
        expected += QStringLiteral("b");
        EXPECT_TRUE(test::waitUntil([&] { return text->toPlainText() == expected; }))
            << text->toPlainText().toStdString();
        EXPECT_EQ(shell->keyPresses(), shellKeys) << "keys went to the program behind";
        if (c.typedPath == saved) {
            QFile file(saved);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("ab"));
        }
    }
    notes.hide();
}

TEST(PermissionProbeX11Test, AnX11SessionWithTheExtensionsHoldsBothCapabilities) {
    X11PermissionProbe probe;
    EXPECT_TRUE(probe.screenRecordingGranted());
    EXPECT_TRUE(probe.accessibilityTrusted(false));
    EXPECT_TRUE(probe.missingReason().isEmpty()) << probe.missingReason().toStdString();
}

}  // namespace
}  // namespace tolva
