/*
 * Opens a screenshot file in an editor window and writes the edited picture back or to a copy.
 * open() reads, checks and decodes the file before it touches the window, then puts a new view
 * into the one window that ensureWindow() keeps or builds. Both ways of saving go through
 * writeInBackground(), whose count of running saves drives the title and the buttons and blocks a
 * second save. Callbacks that outlive a call hold a weak pointer to alive_ and do nothing once the
 * controller is gone.
 */
#include "screenshot/screenshot_editor_controller.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "common/i_save_file_prompt.h"
#include "platform/window_system.h"
#include "screenshot/background_work.h"
#include "screenshot/screenshot_editor_canvas.h"
#include "screenshot/screenshot_editor_io.h"
#include "screenshot/screenshot_editor_view.h"
#include "screenshot/screenshot_editor_window.h"
#include "screenshot/screenshot_file_reader.h"
#include "support/dialogs.h"
#include "support/hud.h"

namespace tolva {

namespace {

const QString kOpenFailed = QStringLiteral("Could not open the screenshot");
const QString kSaveFailed = QStringLiteral("Could not save the screenshot");
constexpr double kSavedToastSeconds = 2;
constexpr double kRefusedToastSeconds = 2.2;

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace

ScreenshotEditorController::ScreenshotEditorController(Services services) : s_(services) {
    // One thread makes saves on this pool run one after another, so two writes never overlap.
    savePool_.setMaxThreadCount(1);
}

ScreenshotEditorController::~ScreenshotEditorController() {
    // close() may wait for a save through saveWork(), so it has to run while the members are still
    // there.
    close();
    *alive_ = false;
}

// Uses the worker passed in with the services if there is one; otherwise builds its own on
// savePool_ at the first save.
IBackgroundWork& ScreenshotEditorController::saveWork() {
    if (s_.saveWork) return *s_.saveWork;
    if (!ownSaveWork_) ownSaveWork_ = std::make_unique<ThreadPoolBackgroundWork>(&savePool_);
    return *ownSaveWork_;
}

ScreenshotEditorView* ScreenshotEditorController::editorView() const { return editorView_.data(); }

void ScreenshotEditorController::showAlert(const QString& message, const QString& informativeText) {
    s_.dialogs.tell(Alert{AlertStyle::warning, message, informativeText, {QStringLiteral("OK")}});
}

// Each failure returns before ensureWindow(), so a file that cannot be opened leaves the current
// window, its picture and its path as they were.
void ScreenshotEditorController::open(const QString& filePath) {
    const ScreenshotFileReader::Bytes bytes = ScreenshotFileReader::readBytes(filePath);
    if (bytes.failure) return showAlert(kOpenFailed, *bytes.failure);
    const QSize size = ScreenshotFileReader::sizeOf(bytes.data);
    // The size is checked ahead of decoding, which would need memory for all the pixels. The
    // 64-bit product matters: 50000 × 50000 is 2.5 billion, more than an int holds. An invalid
    // size passes here and is left to the decoder.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaximumPixels) {
        return showAlert(QStringLiteral("The picture is too large to edit"),
                         QStringLiteral("It is %1 × %2 pixels; the editor opens pictures of at most %3 "
                                        "megapixels.")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(kMaximumPixels / 1000000));
    }
    ScreenshotFileReader::Decoded decoded = ScreenshotFileReader::decode(bytes.data);
    if (decoded.failure == ScreenshotFileReader::DecodeFailure::notAnImage)
        return showAlert(kOpenFailed, QStringLiteral("The file is not a readable image."));
    QImage bitmap;
    // Whatever the file held, the canvas gets one pixel format. The bitmap stays null after a
    // decoding failure or a failed conversion, and the next check reports both.
    if (!decoded.failure) bitmap = decoded.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) return showAlert(kOpenFailed, QStringLiteral("The image could not be decoded."));

    auto* view = new ScreenshotEditorView(std::move(bitmap), filePath);
    // The weak pointer lets a callback find out that the controller has gone, since the view may
    // still be alive then.
    std::weak_ptr<bool> alive = alive_;
    view->onSave = [this, alive] {
        if (!alive.expired()) saveOriginal();
    };
    view->onSaveAs = [this, alive] {
        if (!alive.expired()) saveAs();
    };
    HUD& hud = s_.hud;
    view->canvas().onRefused = [&hud](const QString& message) {
        hud.show(message, kRefusedToastSeconds, 0.18);
    };

    ensureWindow();
    window_->setContent(view);
    currentPath_ = filePath;
    editorView_ = view;
    updateTitle();

    window_->show();
    window_->raise();
    s_.windowSystem.activateOwnWindow(window_->windowHandle());
    // Comes after show(), because windowHandle() is null until the native window exists.
    destroyWatch_.watch(window_->windowHandle(), {});
    view->canvas().setFocus(Qt::OtherFocusReason);
}

// Makes sure window_ holds a usable window: one that is still alive is reused, one whose native
// window was destroyed is replaced.
void ScreenshotEditorController::ensureWindow() {
    if (window_ && destroyWatch_.isDestroyed()) {
        // Gone as if the user had closed it; the next one stands where it did.
        closedGeometry_ = window_->saveGeometry();
        destroyWatch_.discard([this] { window_.reset(); });
    }
    if (window_) return;
    window_ = std::make_unique<ScreenshotEditorWindow>();
    std::weak_ptr<bool> alive = alive_;
    // Wraps a member function in a callback that checks alive_ before it uses this.
    auto guarded = [this, alive](void (ScreenshotEditorController::*op)()) {
        return [this, alive, op] {
            if (!alive.expired()) (this->*op)();
        };
    };
    window_->onSave = guarded(&ScreenshotEditorController::saveOriginal);
    window_->onSaveAs = guarded(&ScreenshotEditorController::saveAs);
    window_->onUndo = [this, alive] {
        if (!alive.expired() && editorView_) editorView_->undo();
    };
    window_->onRedo = [this, alive] {
        if (!alive.expired() && editorView_) editorView_->redo();
    };
    window_->onClosed = [this, alive] {
        if (!alive.expired()) discardWindow();
    };
    // A new window goes where the last one stood; with no stored geometry, or one that cannot be
    // restored, it is centred on the primary screen.
    if (!closedGeometry_.isEmpty() && window_->restoreGeometry(closedGeometry_)) return;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window_->size());
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
}

void ScreenshotEditorController::updateTitle() {
    if (!window_ || !currentPath_) return;
    QString title = QStringLiteral("Edit — ") + fileName(*currentPath_);
    if (savesRunning_ > 0) title += QStringLiteral(" — Saving…");
    window_->setWindowTitle(title);
    if (editorView_) {
        // Follows the same count as the title, so this has to be called after each change of
        // savesRunning_.
        editorView_->saveButton()->setEnabled(savesRunning_ == 0);
        editorView_->saveAsButton()->setEnabled(savesRunning_ == 0);
    }
}

void ScreenshotEditorController::discardWindow() {
    editorView_ = nullptr;
    currentPath_.reset();
    if (!window_) return;
    // The geometry is read while the window still exists; ensureWindow() uses it for the next one.
    closedGeometry_ = window_->saveGeometry();
    // Called from the window's own close event: it goes on the next turn.
    window_.release()->deleteLater();
}

void ScreenshotEditorController::close() {
    if (std::unique_ptr<ScreenshotEditorWindow> window = std::move(window_)) {
        // With the callback removed, closing does not lead into discardWindow(). The window has
        // already been moved out of window_ and is destroyed at the end of this block.
        window->onClosed = nullptr;
        window->close();
    }
    editorView_ = nullptr;
    currentPath_.reset();
    // A save under way is finished before the program goes.
    if (savesRunning_ > 0) saveWork().waitForDone();
}

void ScreenshotEditorController::writeInBackground(
    QImage image, const QString& path, ScreenshotEditorIO::Target target,
    std::function<void(std::optional<ScreenshotEditorIOError>)> done) {
    // Counted up before the work is queued, so the buttons are off and a second save is turned
    // away from the start.
    ++savesRunning_;
    updateTitle();
    if (onSaveStarted) onSaveStarted(path);
    std::weak_ptr<bool> alive = alive_;
    // The work itself only writes the file. What touches the controller is left to the
    // continuation it returns, which first checks that the controller still exists.
    saveWork().run([this, alive, image = std::move(image), path, target,
                    done = std::move(done)]() mutable -> IBackgroundWork::Continuation {
        const std::optional<ScreenshotEditorIOError> error = ScreenshotEditorIO::write(image, path, target);
        image = QImage();  // the picture's copy goes as soon as it is written
        return [this, alive, path, error, done = std::move(done)] {
            if (alive.expired()) return;
            // Counted down before the title is refreshed, or the buttons would stay disabled after
            // the last save.
            --savesRunning_;
            updateTitle();
            if (onSaveFinished) onSaveFinished(path);
            done(error);
        };
    });
}

void ScreenshotEditorController::saveOriginal() {
    // The count is checked here as well as on the buttons, because the window's own onSave reaches
    // this method without them.
    if (!currentPath_ || !editorView_ || savesRunning_ > 0) return;
    // The path is copied because another file may be open by the time the write ends; the message
    // must name the one that was written.
    const QString path = *currentPath_;
    writeInBackground(editorView_->canvas().image(), path, ScreenshotEditorIO::Target::existingFile,
                      [this, path](std::optional<ScreenshotEditorIOError> error) {
                          if (error) return showAlert(kSaveFailed, description(*error));
                          s_.hud.show(QStringLiteral("Saved ") + fileName(path), kSavedToastSeconds, 0.18);
                      });
}

void ScreenshotEditorController::saveAs() {
    if (!window_ || !editorView_ || savesRunning_ > 0) return;
    // Taken before the dialog opens, so the copy shows the picture as it was when the command was
    // given, even if the window closes meanwhile.
    const QImage image = editorView_->canvas().image();
    ISaveFilePrompt::Request request;
    request.title = QStringLiteral("Save a Copy");
    // The dialog starts on the opened file itself (it asks before replacing
    // anything); the user names the copy.
    request.fileName = currentPath_ ? fileName(*currentPath_) : QStringLiteral("Screenshot.png");
    if (currentPath_) request.directory = QFileInfo(*currentPath_).absolutePath();
    std::weak_ptr<bool> alive = alive_;
    s_.savePrompt.ask(window_.get(), request, [this, alive, image](std::optional<QString> path) {
        // No path means that nothing was chosen, and nothing is written. currentPath_ is left
        // alone after a copy, so a later save still goes to the opened file.
        if (alive.expired() || !path) return;
        const QString chosen = *path;
        writeInBackground(image, chosen, ScreenshotEditorIO::Target::anyFile,
                          [this, chosen](std::optional<ScreenshotEditorIOError> error) {
                              if (error) return showAlert(kSaveFailed, description(*error));
                              s_.hud.show(QStringLiteral("Saved copy to ") + fileName(chosen),
                                          kSavedToastSeconds, 0.18);
                          });
    });
}

}  // namespace tolva
