/*
 * Covers each captured display with a window showing its frozen picture and turns what the user
 * does there into one outcome. present() drops outdated snapshots, builds the windows and gives
 * one of them the keyboard; the views then report back as their delegate. Selecting, clicking,
 * cancelling or failing to get the keyboard ends in dismiss(), followed by the matching callback.
 * `presented_` guards the whole: events that arrive once it is false do nothing, so a presentation
 * reports no second outcome.
 */
#include "capture/selection_overlay_controller.h"

#include <algorithm>
#include <cmath>

#include <QCursor>

#include "capture/overlay_window_shelf.h"
#include "capture/selection_overlay_view.h"
#include "common/capture_log.h"
#include "common/selection_overlay_window.h"
#include "core/snip_geometry.h"

namespace tolva {

// A null scheduler means no retries for the keyboard, a null shelf that windows are made and
// deleted here.
SelectionOverlayController::SelectionOverlayController(std::vector<DisplaySnapshot> snapshots,
                                                       bool allowsWindowClick, const IDisplayList& displays,
                                                       IScheduler* scheduler, OverlayWindowShelf* shelf,
                                                       QObject* parent)
    : QObject(parent),
      snapshots_(std::move(snapshots)),
      allowsWindowClick_(allowsWindowClick),
      displays_(displays),
      shelf_(shelf),
      keyRetry_(scheduler ? std::make_unique<ScheduledTask>(*scheduler) : nullptr) {}

QString SelectionOverlayController::keyboardUnavailableMessage() {
    return QStringLiteral(
        "Another program is holding the keyboard, so the snip could not start. Close that program's menu or "
        "dialog and try again.");
}

SelectionOverlayController::~SelectionOverlayController() {
    disconnect(screenWatch_);
    // Never leave a window (and its keyboard grab) behind.
    closeWindows();
}

Rect SelectionOverlayController::pixelAligned(const Rect& rect, double scale) {
    const double s = scale >= 1 ? scale : 1;
    // + 0.0 turns a negative zero into zero.
    const auto snap = [s](double v) { return roundHalfAwayFromZero(v * s) / s + 0.0; };
    const double minX = snap(rect.minX()), minY = snap(rect.minY());
    const double maxX = snap(rect.maxX()), maxY = snap(rect.maxY());
    return Rect(minX, minY, std::max(0.0, maxX - minX), std::max(0.0, maxY - minY));
}

// Compares exactly: a display that moved, changed size or scale, or went no longer matches its
// picture, and positions on it would be wrong.
bool SelectionOverlayController::isCurrent(const DisplayGeometry& recorded) const {
    const std::optional<DisplayGeometry> now = displays_.display(recorded.id);
    return now && now->frame == recorded.frame && now->scale == recorded.scale;
}

// Does nothing while already presented. With no usable snapshot it reports a cancel and stays
// unpresented, having made no window.
void SelectionOverlayController::present() {
    if (presented_) return;
    std::vector<DisplaySnapshot> kept;
    for (const DisplaySnapshot& s : snapshots_)
        if (isCurrent(s.display)) kept.push_back(s);
    if (kept.empty()) {
        qCWarning(captureLog, "Selection overlay cannot be presented: no captured display is current.");
        if (auto cancel = onCancel) cancel();
        return;
    }
    // Set before the windows exist, since the handlers ignore whatever comes while it is false.
    presented_ = true;
    const QPoint pointer = QCursor::pos();
    buildWindows(kept, pointer);
    screenWatch_ = connect(&displays_, &IDisplayList::changed, this, [this] { screenParametersDidChange(); });
    for (SelectionOverlayWindow* w : windows_) w->orderFront();
    focusWindowUnderPointer(pointer);
}

// Adds to windows_ and destroyWatches_ in step, one of each for a snapshot.
void SelectionOverlayController::buildWindows(const std::vector<DisplaySnapshot>& kept, QPoint pointer) {
    const ScreenSpace space = displays_.screenSpace();
    for (const DisplaySnapshot& s : kept) {
        SelectionOverlayWindow* window = shelf_ ? shelf_->take(s.display.frame, space)
                                                : new SelectionOverlayWindow(s.display.frame, space);
        auto* view = new SelectionOverlayView(s.display, s.image);
        view->setDelegate(this);
        view->setAllowsWindowClick(allowsWindowClick_);
        if (allowsWindowClick_) {
            view->setInstructionText(SelectionOverlayView::instructionTextFor(true));
            view->setAccessibleName(QStringLiteral("Select a live region or window"));
            view->setAccessibleDescription(
                QStringLiteral("Drag to pin a live region. Click a window to pin its live contents. Press "
                               "Escape to cancel."));
        }
        window->setContentView(view);
        // The crosshair is there from the first paint, where the capture's
        // darkening drew it too.
        view->setPointer(QPointF(pointer - window->home().topLeft()));
        window->setScreenShade(SelectionOverlayView::kShade);
        windows_.push_back(window);
        auto watch = std::make_unique<X11WindowDestroyWatch>();
        // Dealt with after the toolkit's event handling, never inside it.
        watch->watch(window->windowHandle(), [this] {
            // Queued with `this` as context, so the call is dropped if the controller goes first.
            // If several windows are destroyed, the first call cancels and the others find nothing
            // presented.
            QMetaObject::invokeMethod(
                this, [this] { windowDestroyed(); }, Qt::QueuedConnection);
        });
        destroyWatches_.push_back(std::move(watch));
    }
}

void SelectionOverlayController::makeKey(SelectionOverlayWindow* window) {
    // One keyboard grab at a time: give it up before another window takes it.
    for (SelectionOverlayWindow* w : windows_)
        if (w != window) w->resignKey();
    // A pending retry is for the window chosen earlier and would take the keyboard back from this
    // one.
    if (keyRetry_) keyRetry_->cancel();
    window->makeKeyAndOrderFront();
    if (window->isKey()) {
        qCDebug(captureLog, "Selection overlay holds the keyboard.");
        return;
    }
    // Without the keyboard nothing takes Escape and the frozen screens could
    // not be closed: try again for a moment, then give up.
    if (keyRetry_) retryKey(window, 1);
}

// `attempt` counts from 1, on top of the try already made in makeKey(). Each failure below
// keyRetries starts the next wait; the one at keyRetries dismisses the overlay and reports the
// failure.
void SelectionOverlayController::retryKey(SelectionOverlayWindow* window, int attempt) {
    keyRetry_->start(keyRetryInterval, [this, window, attempt] {
        // The window may have been closed during the wait, so the pointer is looked up in the list
        // before it is used.
        if (!presented_ || std::find(windows_.begin(), windows_.end(), window) == windows_.end()) return;
        window->makeKeyAndOrderFront();
        if (window->isKey()) {
            qCDebug(captureLog, "Selection overlay holds the keyboard.");
            return;
        }
        if (attempt < keyRetries) {
            retryKey(window, attempt + 1);
            return;
        }
        qCWarning(captureLog, "Selection overlay could not take the keyboard; giving up.");
        auto fail = onFail;
        dismiss();
        if (fail) fail(keyboardUnavailableMessage());
    });
}

// Falls back to the first window when the pointer is over none, so that some window takes Escape.
void SelectionOverlayController::focusWindowUnderPointer(QPoint pointer) {
    if (windows_.empty()) return;
    SelectionOverlayWindow* target = windows_.front();
    for (SelectionOverlayWindow* w : windows_) {
        if (w->geometry().contains(pointer)) {
            target = w;
            break;
        }
    }
    makeKey(target);
}

void SelectionOverlayController::closeWindows() {
    std::vector<SelectionOverlayWindow*> closing;
    // Emptied first, so a call that comes back in here while the windows close finds nothing left
    // to close.
    closing.swap(windows_);
    for (SelectionOverlayWindow* w : closing) {
        w->resignKey();
        // The view lives on until its deferred deletion and must not call a controller that may be
        // gone by then.
        if (auto* view = qobject_cast<SelectionOverlayView*>(w->contentView())) view->setDelegate(nullptr);
        // Later: this may run inside one of the views' own event handlers.
        if (shelf_) {
            w->park();
            // The shelf gets the window back without its view, which belongs to this capture's
            // picture.
            if (QWidget* view = w->takeContentView()) {
                view->hide();
                view->deleteLater();
            }
            shelf_->put(w);
        } else {
            w->hide();
            w->deleteLater();
        }
    }
}

// Closes without any callback; callers that have an outcome to report do so afterwards. The flag
// drops first, so events caused by the closing itself are ignored.
void SelectionOverlayController::dismiss() {
    if (!presented_) return;
    presented_ = false;
    disconnect(screenWatch_);
    if (keyRetry_) keyRetry_->cancel();
    closeWindows();
    destroyWatches_.clear();
    qCDebug(captureLog, "Selection overlay dismissed.");
}

void SelectionOverlayController::cancelWithCallback() {
    if (!presented_) return;
    // Copied before the windows go, and called last because the receiver may destroy this
    // controller.
    auto cancel = onCancel;
    dismiss();
    if (cancel) cancel();
}

void SelectionOverlayController::windowDestroyed() {
    if (!presented_) return;
    qCInfo(captureLog, "Another program destroyed a selection overlay window; cancelling.");
    cancelWithCallback();
}

void SelectionOverlayController::screenParametersDidChange() {
    if (!presented_) return;
    qCInfo(captureLog, "Display configuration changed during selection; cancelling.");
    cancelWithCallback();
}

// Keeps one selection across the displays: the other views lose theirs, except one still being
// dragged, and the keyboard moves to the window where the drag began.
void SelectionOverlayController::selectionViewDidBeginSelection(SelectionOverlayView& view) {
    if (!presented_) return;
    for (SelectionOverlayWindow* w : windows_) {
        auto* other = qobject_cast<SelectionOverlayView*>(w->contentView());
        if (other && other != &view && !other->isDragging()) other->clearSelection();
    }
    for (SelectionOverlayWindow* w : windows_)
        if (w->contentView() == &view) makeKey(w);
}

// Returns without closing when the area is empty or too small, so the user can drag again.
void SelectionOverlayController::selectionViewDidSelect(SelectionOverlayView& view, const QRectF& rect) {
    if (!presented_) return;
    const DisplayGeometry display = view.display();
    if (!isCurrent(display)) {
        qCInfo(captureLog, "Display %u changed during selection; cancelling.", display.id);
        cancelWithCallback();
        return;
    }
    // The view covers the display point for point, its origin at the top-left.
    const Rect& frame = display.frame;
    // Flips y, which grows downwards in the view and upwards on the screen: with the frame's maxY
    // at 1080, a rectangle at y 200 and 150 high gets its lower edge at 1080 - 350 = 730.
    const Rect global(frame.minX() + rect.x(), frame.maxY() - (rect.y() + rect.height()), rect.width(),
                      rect.height());
    const Rect clipped = global.intersected(frame);
    if (clipped.isNull() || clipped.isEmpty()) return;
    // Cut to the frame a second time, as rounding can push an edge past it.
    const Rect aligned = pixelAligned(clipped, display.scale).intersected(frame);
    if (aligned.width() < SnipGeometry::minimumSelectionSize ||
        aligned.height() < SnipGeometry::minimumSelectionSize)
        return;
    auto select = onSelect;
    dismiss();
    if (select) select(aligned, display);
}

// Like a selection, a click closes the overlay before it is reported.
void SelectionOverlayController::selectionViewDidClickAt(SelectionOverlayView& view, const QPointF& point) {
    if (!presented_) return;
    const DisplayGeometry display = view.display();
    if (!isCurrent(display)) {
        cancelWithCallback();
        return;
    }
    // The pointer stands at the centre of the device pixel it is on.
    const double half = 0.5 / (display.scale >= 1 ? display.scale : 1);
    const Rect& frame = display.frame;
    // At scale 2 `half` is 0.25, so a click at (10, 20) on a display with minX 0 and maxY 900
    // becomes (10.25, 879.75).
    const Point global{frame.minX() + point.x() + half, frame.maxY() - (point.y() + half)};
    // A point off the display is ignored and the overlay stays open.
    if (!frame.contains(global)) return;
    auto click = onClick;
    dismiss();
    if (click) click(global, display);
}

void SelectionOverlayController::selectionViewDidCancel(SelectionOverlayView&) { cancelWithCallback(); }

}  // namespace tolva
