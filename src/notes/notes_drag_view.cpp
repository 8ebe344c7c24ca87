#include "notes/notes_drag_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace tolva {

NotesDragView::NotesDragView(QWidget* parent) : QWidget(parent) {}

void NotesDragView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), palette().color(QPalette::Window));
}

void NotesDragView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    window()->activateWindow();
    // The window manager moves the window, as it does from a title bar.
    if (QWindow* handle = window()->windowHandle()) handle->startSystemMove();
    event->accept();
}

}  // namespace tolva
