#include "common/window_drag_gesture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScopedValueRollback>

namespace tolva {

WindowDragGesture::WindowDragGesture(QWidget* view, Predicate shouldBegin, Moves moves)
    : view_(view), shouldBegin_(std::move(shouldBegin)), moves_(std::move(moves)) {
    // An application filter sees the events of the view's children too, and
    // after the window's own (a panel's resize bands come first).
    qApp->installEventFilter(this);
}

WindowDragGesture::~WindowDragGesture() = default;

bool WindowDragGesture::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            break;
        default:
            return false;
    }
    if (replaying_ || !watched->isWidgetType()) return false;
    auto* receiver = static_cast<QWidget*>(watched);
    if (!view_ || (receiver != view_ && !view_->isAncestorOf(receiver))) return false;
    return handleMouse(receiver, static_cast<QMouseEvent*>(event));
}

bool WindowDragGesture::handleMouse(QWidget* receiver, QMouseEvent* event) {
    const bool primary = event->button() == Qt::LeftButton;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            if (state_ != State::idle || !primary || event->buttons() != Qt::LeftButton) return false;
            if (!view_->isVisible()) return false;
            const QPointF inView = receiver->mapTo(view_.data(), event->position());
            if (!shouldBegin_ || !shouldBegin_(inView)) return false;
            state_ = State::pending;
            heldReceiver_ = receiver;
            heldPress_.reset(event->clone());
            return true;
        }
        case QEvent::MouseMove: {
            if (state_ == State::pending) {
                const QPointF moved = event->globalPosition() - heldPress_->globalPosition();
                if (moved.manhattanLength() < kStartDistance) return true;
                beginDrag();
                continueDrag(event->globalPosition());
                return true;
            }
            if (state_ == State::dragging) {
                continueDrag(event->globalPosition());
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonRelease: {
            if (!primary) return state_ != State::idle;
            if (state_ == State::pending) {
                // A click: the view gets the press it was owed, then this
                // release as usual.
                state_ = State::idle;
                replayHeldPress();
                return false;
            }
            if (state_ == State::dragging) {
                state_ = State::idle;
                drag_.reset();
                heldPress_.reset();
                if (moves_.end) moves_.end();
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

void WindowDragGesture::beginDrag() {
    state_ = State::dragging;
    // The drag starts where the button went down, so the window keeps the
    // same place under the pointer (nothing can have moved it since).
    if (moves_.begin) {
        moves_.begin(heldPress_->globalPosition());
        return;
    }
    drag_.emplace(view_->window(), heldPress_->globalPosition());
}

void WindowDragGesture::continueDrag(QPointF globalPosition) {
    if (!view_ || !view_->isVisible()) return;
    if (moves_.moveTo) {
        moves_.moveTo(globalPosition);
        return;
    }
    if (drag_) drag_->moveTo(globalPosition);
}

void WindowDragGesture::replayHeldPress() {
    std::unique_ptr<QMouseEvent> press = std::move(heldPress_);
    QPointer<QWidget> receiver = heldReceiver_;
    heldReceiver_ = nullptr;
    if (!press || !receiver) return;
    // A replayed event is not spontaneous, so Qt does not give focus for it
    // as it does for a real click.
    if (receiver->focusPolicy() & Qt::ClickFocus) receiver->setFocus(Qt::MouseFocusReason);
    QScopedValueRollback<bool> replaying(replaying_, true);
    QApplication::sendEvent(receiver, press.get());
}

}  // namespace tolva
