/*
 * Drags a top-level window along with the pointer by recording both starting places in model space
 * and working out every later position from those records, not from the previous move, so rounding
 * errors do not add up.
 */
#include "common/window_drag_session.h"

#include "platform/screen_space.h"

namespace tolva {

WindowDragSession::WindowDragSession(QWidget* window, QPointF globalPress) : window_(window) {
    const ScreenSpace space = ScreenSpace::current();
    if (window) initialFrame_ = space.toModel(window->geometry());
    initialMouse_ = space.toModel(globalPress);
}

Point WindowDragSession::draggedOrigin(const Rect& initialFrame, Point initialMouse, Point mouse) {
    // With a starting x of 100, a press at 40 and the pointer at 50.5, the sum 110.5 rounds to
    // 111.
    return {roundHalfAwayFromZero(initialFrame.origin.x + mouse.x - initialMouse.x),
            roundHalfAwayFromZero(initialFrame.origin.y + mouse.y - initialMouse.y)};
}

void WindowDragSession::moveTo(QPointF globalPosition) {
    if (!window_) return;
    const ScreenSpace space = ScreenSpace::current();
    const Point origin = draggedOrigin(initialFrame_, initialMouse_, space.toModel(globalPosition));
    // move() places the window's frame; the origin is that of its contents.
    const QPoint frameOffset = window_->pos() - window_->geometry().topLeft();
    window_->move(space.toQt(Rect(origin, initialFrame_.size)).topLeft().toPoint() + frameOffset);
}

}  // namespace tolva
