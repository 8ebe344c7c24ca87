#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QMetaObject>
#include <QObject>
#include <QPoint>

#include "capture/selection_overlay_view_delegate.h"
#include "common/display_snapshot.h"
#include "core/point.h"
#include "core/rect.h"
#include "platform/display_list.h"
#include "platform/scheduler.h"
#include "platform/x11/x11_window_destroy_watch.h"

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
    // With a `scheduler`, a keyboard grab another program refuses is tried
    // again for a moment before the overlay gives up (onFail); without one
    // the overlay stays up without the keyboard. With a `shelf` (which must
    // outlive the controller) the windows are taken from it and put back on
    // it when the overlay goes.
    SelectionOverlayController(std::vector<DisplaySnapshot> snapshots, bool allowsWindowClick,
                               const IDisplayList& displays, IScheduler* scheduler = nullptr,
                               OverlayWindowShelf* shelf = nullptr,
                               QObject* parent = nullptr);
    ~SelectionOverlayController() override;

    std::function<void(const Rect& selection, const DisplayGeometry& display)> onSelect;
    std::function<void(const Point& point, const DisplayGeometry& display)> onClick;
    std::function<void()> onCancel;
    std::function<void(const QString& message)> onFail;

    static constexpr double keyRetryInterval = 0.05;
    static constexpr int keyRetries = 20;
    static QString keyboardUnavailableMessage();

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
    void buildWindows(const std::vector<DisplaySnapshot>& kept, QPoint pointer);
    void makeKey(SelectionOverlayWindow* window);
    void retryKey(SelectionOverlayWindow* window, int attempt);
    void focusWindowUnderPointer(QPoint pointer);
    void screenParametersDidChange();
    // Another program destroyed one of the windows: the snip ends as Escape
    // would end it, since nothing shows it or takes its keys any more.
    void windowDestroyed();
    void cancelWithCallback();
    void closeWindows();

    std::vector<DisplaySnapshot> snapshots_;
    bool allowsWindowClick_;
    const IDisplayList& displays_;
    OverlayWindowShelf* shelf_;
    std::vector<SelectionOverlayWindow*> windows_;
    bool presented_ = false;
    QMetaObject::Connection screenWatch_;
    std::unique_ptr<ScheduledTask> keyRetry_;
    // One for each window shown.
    std::vector<std::unique_ptr<X11WindowDestroyWatch>> destroyWatches_;
};

}  // namespace tolva
