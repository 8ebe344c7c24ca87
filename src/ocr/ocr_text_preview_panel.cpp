/*
 * Wraps the preview's content widget in a frameless, always-on-top window that owns it, keeps it
 * at the window's size and gives it the keyboard on request.
 */
#include "ocr/ocr_text_preview_panel.h"

#include <QWindow>

#include "platform/x11/x11_window_hints.h"

namespace tolva {

OcrTextPreviewPanel::OcrTextPreviewPanel(QWidget* content)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), content_(content) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAccessibleName(QStringLiteral("Copied text preview"));
    setWindowTitle(QStringLiteral("Copied text preview"));
    content_->setParent(this);
    resize(content_->size());
    content_->move(0, 0);
    // Forces the native window into existence; without it windowHandle() would still be null when
    // the hints are set.
    create();
    X11WindowHints::makeStickyUtility(windowHandle());
}

void OcrTextPreviewPanel::takeFocus() {
    raise();
    activateWindow();
    content_->setFocus(Qt::MouseFocusReason);
}

void OcrTextPreviewPanel::resizeEvent(QResizeEvent*) { content_->resize(size()); }

}  // namespace tolva
