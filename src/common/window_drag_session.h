#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "core/point.h"
#include "core/rect.h"

namespace tolva {

// One drag of a top-level window by the pointer, from the button press to its
// release: the window keeps its place under the pointer, wherever the pointer
// goes (outside the window, across displays).
class WindowDragSession {
public:
    // `window` is the top-level window; `globalPress` where the drag started,
    // in desktop coordinates. The window is held weakly.
    WindowDragSession(QWidget* window, QPointF globalPress);

    void moveTo(QPointF globalPosition);

    // The window's new origin in the model's screen space: the origin it had
    // when the drag began moved by the pointer's offset since then, each
    // coordinate rounded to a whole point, halves away from zero.
    static Point draggedOrigin(const Rect& initialFrame, Point initialMouse, Point mouse);

private:
    QPointer<QWidget> window_;
    Rect initialFrame_;
    Point initialMouse_;
};

}  // namespace tolva
