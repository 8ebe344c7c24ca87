#include "screenshot/screenshot_editor_controller.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "common/i_save_file_prompt.h"
#include "platform/window_system.h"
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

ScreenshotEditorController::ScreenshotEditorController(Services services) : s_(services) {}

ScreenshotEditorController::~ScreenshotEditorController() {
    *alive_ = false;
    close();
}

ScreenshotEditorView* ScreenshotEditorController::editorView() const { return editorView_.data(); }

void ScreenshotEditorController::showAlert(const QString& message, const QString& informativeText) {
    s_.dialogs.runModal(Alert{AlertStyle::warning, message, informativeText, {QStringLiteral("OK")}});
}

void ScreenshotEditorController::open(const QString& filePath) {
    const ScreenshotFileReader::Bytes bytes = ScreenshotFileReader::readBytes(filePath);
    if (bytes.failure) return showAlert(kOpenFailed, *bytes.failure);
    ScreenshotFileReader::Decoded decoded = ScreenshotFileReader::decode(bytes.data);
    if (decoded.failure == ScreenshotFileReader::DecodeFailure::notAnImage)
        return showAlert(kOpenFailed, QStringLiteral("The file is not a readable image."));
    QImage bitmap;
    if (!decoded.failure) bitmap = decoded.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) return showAlert(kOpenFailed, QStringLiteral("The image could not be decoded."));

    auto* view = new ScreenshotEditorView(std::move(bitmap), filePath);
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
    window_->setWindowTitle(QStringLiteral("Edit — ") + fileName(filePath));
    currentPath_ = filePath;
    editorView_ = view;

    window_->show();
    window_->raise();
    s_.windowSystem.activateOwnWindow(window_->windowHandle());
    view->canvas().setFocus(Qt::OtherFocusReason);
}

void ScreenshotEditorController::ensureWindow() {
    if (window_) return;
    window_ = std::make_unique<ScreenshotEditorWindow>();
    std::weak_ptr<bool> alive = alive_;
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
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window_->size());
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
}

void ScreenshotEditorController::close() {
    if (window_) window_->close();
    editorView_ = nullptr;
    window_.reset();
    currentPath_.reset();
}

void ScreenshotEditorController::saveOriginal() {
    if (!currentPath_ || !editorView_) return;
    const QString path = *currentPath_;
    if (auto error = ScreenshotEditorIO::write(editorView_->canvas().image(), path,
                                               ScreenshotEditorIO::Target::existingFile)) {
        return showAlert(kSaveFailed, description(*error));
    }
    s_.hud.show(QStringLiteral("Saved ") + fileName(path), kSavedToastSeconds, 0.18);
}

void ScreenshotEditorController::saveAs() {
    if (!window_ || !editorView_) return;
    const QImage image = editorView_->canvas().image();
    ISaveFilePrompt::Request request;
    request.title = QStringLiteral("Save a Copy");
    request.fileName = currentPath_ ? fileName(*currentPath_) : QStringLiteral("Screenshot.png");
    if (currentPath_) request.directory = QFileInfo(*currentPath_).absolutePath();
    std::weak_ptr<bool> alive = alive_;
    s_.savePrompt.ask(window_.get(), request, [this, alive, image](std::optional<QString> path) {
        if (alive.expired() || !path) return;
        if (auto error = ScreenshotEditorIO::write(image, *path))
            return showAlert(kSaveFailed, description(*error));
        s_.hud.show(QStringLiteral("Saved copy to ") + fileName(*path), kSavedToastSeconds, 0.18);
    });
}

}  // namespace tolva
