#include "pins/pin_content_view.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegion>

#include "common/pin_geometry.h"
#include "common/pin_text_editor.h"
#include "common/window_drag_gesture.h"
#include "pins/pin_canvas_view.h"
#include "pins/pin_status_label.h"
#include "pins/pin_toolbar_view.h"
#include "support/rounded_window.h"

namespace tolva {

PinContentView::PinContentView(const QImage& image, Size naturalSize, IScheduler& scheduler, QWidget* parent)
    : QWidget(parent), scheduler_(scheduler), statusTask_(scheduler), fadeOutEnd_(scheduler) {
    canvas_ = new PinCanvasView(image, naturalSize, this);
    toolbar_ = new PinToolbarView(this);
    setAccessibleName(QStringLiteral("Pinned snip"));
    toolbar_->show();
    // The keys belong to the canvas: whoever gives the pin the focus (a
    // resize from an edge, the window's activation) gives it to the canvas,
    // so zoom keys and Space-pan keep working without a click on the image.
    setFocusProxy(canvas_);

    // Pointer shapes follow every movement, also while another program is
    // active (X11 reports motion to windows that are not focused).
    setMouseTracking(true);
    canvas_->setMouseTracking(true);
    canvas_->installEventFilter(this);

    QPointer<PinContentView> self(this);
    dragGesture_ = std::make_unique<WindowDragGesture>(
        canvas_, [self](QPointF point) { return self && self->allowsWindowDrag(point); });
}

PinContentView::~PinContentView() {
    // The gesture asks this view; it goes first.
    dragGesture_.reset();
}

bool PinContentView::allowsWindowDrag(QPointF point) const {
    return canvas_->tool() == PinTool::select && !canvas_->isSpaceDown() && !textEditorFrame() &&
           !canvas_->isClickThrough() && !canvas_->annotationHit(point);
}

std::optional<QRect> PinContentView::textEditorFrame() const {
    const PinTextEditor* editor = canvas_->textEditor();
    if (!editor) return std::nullopt;
    return QRect(editor->mapTo(this, QPoint(0, 0)), editor->size());
}

// Layout.

bool PinContentView::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) layoutSubviews();
    return QWidget::event(event);
}

void PinContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Everything ends at the rounded edge.
    RoundedWindow::cutCorners(*this, QRectF(rect()), kCornerRadius);
    layoutSubviews();
}

void PinContentView::layoutSubviews() {
    canvas_->setGeometry(rect());

    const int toolbarWidth = std::max(width() - 2 * kToolbarInset, 1);
    const int rows = toolbar_->layoutPlan(toolbarWidth).rows;
    const int needed = int(PinToolbarView::heightForRows(rows));
    const int toolbarHeight = std::min(std::max(height() - 2 * kToolbarInset, 0), needed);
    toolbar_->setGeometry(kToolbarInset, kToolbarInset, toolbarWidth, toolbarHeight);
    // A hidden view gets no resize events until shown; lay it out now.
    toolbar_->layoutItems();

    layoutStatusLabel();
}

// Status pill.

void PinContentView::showStatus(const QString& text, double duration) {
    statusTask_.cancel();
    fadeOutEnd_.cancel();
    if (!statusLabel_) {
        statusLabel_ = new PinStatusLabel(this);
        QFont font = statusLabel_->font();
        font.setPixelSize(11);
        font.setWeight(QFont::Medium);
        statusLabel_->setFont(font);
        statusLabel_->setAlignment(Qt::AlignCenter);
        statusLabel_->setStyleSheet(QStringLiteral(
            "color: white; background-color: rgba(0, 0, 0, 184); border: none; border-radius: 6px;"));
        statusOpacity_ = new QGraphicsOpacityEffect(statusLabel_);
        statusLabel_->setGraphicsEffect(statusOpacity_);
    }
    statusLabel_->setText(text);
    // The width the text takes; the pill's width comes from it, never from
    // the pill's current size, so repeated layouts keep it.
    statusTextWidth_ = int(std::ceil(statusLabel_->fontMetrics().horizontalAdvance(text)));
    statusOpacity_->setOpacity(0);
    statusLabel_->show();
    statusLabel_->raise();
    layoutStatusLabel();
    fadeStatus(1, kFadeInSeconds);

    QPointer<PinContentView> self(this);
    statusTask_.start(duration, [self] {
        if (self) self->hideStatus();
    });
}

void PinContentView::hideStatus() {
    statusTask_.cancel();
    if (!statusLabel_ || statusLabel_->isHidden()) return;
    fadeStatus(0, kFadeOutSeconds);
    QPointer<PinContentView> self(this);
    fadeOutEnd_.start(kFadeOutSeconds, [self] {
        // A message shown during the fade keeps the pill.
        if (self && !self->statusTask_.isPending() && self->statusLabel_) self->statusLabel_->hide();
    });
}

void PinContentView::clearStatus() {
    statusTask_.cancel();
    fadeOutEnd_.cancel();
    if (statusFade_) statusFade_->stop();
    if (statusLabel_) statusLabel_->hide();
}

bool PinContentView::isStatusShowing() const { return statusLabel_ && !statusLabel_->isHidden(); }

void PinContentView::fadeStatus(double to, double seconds) {
    if (statusFade_) statusFade_->stop();
    auto* fade = new QPropertyAnimation(statusOpacity_, "opacity", this);
    fade->setDuration(int(seconds * 1000));
    fade->setStartValue(statusOpacity_->opacity());
    fade->setEndValue(to);
    statusFade_ = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void PinContentView::layoutStatusLabel() {
    if (!statusLabel_ || statusLabel_->isHidden()) return;
    const int w = std::max(statusTextWidth_ + kStatusPadding, kStatusMinimumWidth);
    const int x = std::max((width() - w) / 2, kStatusEdgeGap);
    const int y = std::max(height() - kStatusHeight - kStatusBottomGap, kStatusEdgeGap);
    statusLabel_->setGeometry(x, y, w, kStatusHeight);
}

// Pointer shapes.

void PinContentView::updateCursor(QPointF point) {
    if (toolbar_->isVisible() && QRectF(toolbar_->geometry()).contains(point)) {
        applyCursor(Qt::ArrowCursor);
        return;
    }
    if (const auto zone =
            PinGeometry::resizeZone(Point{point.x(), point.y()}, Rect(0, 0, width(), height()))) {
        applyCursor(cursorForZone(*zone));
        return;
    }
    if (const auto editor = textEditorFrame(); editor && QRectF(*editor).contains(point)) {
        applyCursor(Qt::IBeamCursor);
        return;
    }
    applyCursor(canvas_->preferredCursor());
}

void PinContentView::updateCursorAtMouseLocation() {
    if (window()->windowHandle() && window()->isVisible())
        updateCursor(mapFromGlobal(QCursor::pos().toPointF()));
    else
        updateCursor(QPointF(-1, -1));
}

void PinContentView::applyCursor(const QCursor& cursor) {
    cursor_ = cursor;
    // The canvas covers the whole view, so its cursor is the one shown.
    canvas_->setCursor(cursor);
    setCursor(cursor);
}

bool PinContentView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == canvas_ && event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        updateCursor(canvas_->mapTo(this, move->position()));
    }
    return QWidget::eventFilter(watched, event);
}

void PinContentView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    updateCursor(event->position());
}

void PinContentView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    applyCursor(Qt::ArrowCursor);
}

}  // namespace tolva
