/*
 * Holds one content widget that fills a top-level window, and turns four key combinations and the
 * closing of the window into callbacks. Keys are caught in event(), ahead of the usual widget
 * handling.
 */
#include "screenshot/screenshot_editor_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace tolva {

ScreenshotEditorWindow::ScreenshotEditorWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setMinimumSize(kMinimumSize);
    resize(kContentSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void ScreenshotEditorWindow::setContent(QWidget* content) {
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        // Deferred, so the old content may itself have started the swap and can finish its handler
        // first.
        content_->deleteLater();
    }
    content_ = content;
    if (content_) {
        content_->setParent(this);
        layout()->addWidget(content_);
        content_->show();
    }
}

std::function<void()>* ScreenshotEditorWindow::callbackFor(const QKeyEvent& key) {
    if (!(key.modifiers() & Qt::ControlModifier)) return nullptr;
    const bool shift = key.modifiers() & Qt::ShiftModifier;
    switch (key.key()) {
        case Qt::Key_S:
            return shift ? &onSaveAs : &onSave;
        case Qt::Key_Z:
            return shift ? &onRedo : &onUndo;
        default:
            return nullptr;
    }
}

bool ScreenshotEditorWindow::event(QEvent* event) {
    // Accepting ShortcutOverride keeps a program shortcut from taking the key, which then arrives
    // as a KeyPress. Only that second event runs the callback, so one Ctrl+S saves once.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (std::function<void()>* callback = callbackFor(*key)) {
            event->accept();
            if (event->type() == QEvent::KeyPress && *callback) (*callback)();
            return true;
        }
    }
    return QWidget::event(event);
}

void ScreenshotEditorWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The base handler runs first, so a refused close is not reported.
    if (event->isAccepted() && onClosed) onClosed();
}

}  // namespace tolva
