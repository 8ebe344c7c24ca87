#pragma once

#include <QPointF>
#include <QRectF>

namespace tolva {

class SelectionOverlayView;

// What a selection overlay view reports; rectangles and points are in the
// view's own coordinates (origin top-left of the display, y down, points).
class SelectionOverlayViewDelegate {
public:
    virtual ~SelectionOverlayViewDelegate() = default;
    virtual void selectionViewDidBeginSelection(SelectionOverlayView& view) = 0;
    virtual void selectionViewDidSelect(SelectionOverlayView& view, const QRectF& rect) = 0;
    virtual void selectionViewDidClickAt(SelectionOverlayView& view, const QPointF& point) = 0;
    virtual void selectionViewDidCancel(SelectionOverlayView& view) = 0;
};

}  // namespace tolva
