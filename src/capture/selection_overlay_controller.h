#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QMetaObject>
#include <QObject>

#include "capture/selection_overlay_view_delegate.h"
#include "common/display_snapshot.h"
#include "core/point.h"
#include "core/rect.h"
#include "platform/display_list.h"

namespace tolva {

class OverlayWindowShelf;
class SelectionOverlayWindow;

// The region picker over frozen images of the displays: one overlay window
// per display whose snapshot is still current. It reports exactly one outcome
// per presentation, always after the overlay is gone: a pixel-aligned
// rectangle in model space of at least 12 x 12 points inside one display, a
// clicked point (when window clicks are allowed), or a cancel.
class SelectionOverlayController final : public QObject, public SelectionOverlayViewDelegate {
    Q_OBJECT
public:
    // With a `shelf` (which must outlive the controller) the windows are
    // taken from it and put back on it when the overlay goes.
    SelectionOverlayController(std::vector<DisplaySnapshot> snapshots, bool allowsWindowClick,
                               const IDisplayList& displays, OverlayWindowShelf* shelf = nullptr,
                               QObject* parent = nullptr);
    ~SelectionOverlayController() override;

    std::function<void(const Rect& selection, const DisplayGeometry& display)> onSelect;
    std::function<void(const Point& point, const DisplayGeometry& display)> onClick;
    std::function<void()> onCancel;

    void present();
    // Removes the overlay without calling back; nothing when not presented.
    void dismiss();
    bool isPresented() const { return presented_; }
    const std::vector<SelectionOverlayWindow*>& windows() const { return windows_; }

    // Each edge moved to the nearest whole device pixel (halves away from
    // zero) at `scale` (below 1 counts as 1).
    static Rect pixelAligned(const Rect& rect, double scale);

    void selectionViewDidBeginSelection(SelectionOverlayView& view) override;
    void selectionViewDidSelect(SelectionOverlayView& view, const QRectF& rect) override;
    void selectionViewDidClickAt(SelectionOverlayView& view, const QPointF& point) override;
    void selectionViewDidCancel(SelectionOverlayView& view) override;

private:
    bool isCurrent(const DisplayGeometry& recorded) const;
    void buildWindows(const std::vector<DisplaySnapshot>& kept);
    void makeKey(SelectionOverlayWindow* window);
    void focusWindowUnderPointer();
    void screenParametersDidChange();
    void cancelWithCallback();
    void closeWindows();

    std::vector<DisplaySnapshot> snapshots_;
    bool allowsWindowClick_;
    const IDisplayList& displays_;
    OverlayWindowShelf* shelf_;
    std::vector<SelectionOverlayWindow*> windows_;
    bool presented_ = false;
    QMetaObject::Connection screenWatch_;
};

}  // namespace tolva
