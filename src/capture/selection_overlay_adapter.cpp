/*
 * Passes the calls of the overlay interface on to a SelectionOverlayController and the
 * controller's outcomes back to the interface's callbacks. The adapter owns the controller, so the
 * callbacks that hold `this` go when it goes.
 */
#include "capture/selection_overlay_adapter.h"

#include "capture/selection_overlay_controller.h"

namespace tolva {

SelectionOverlayAdapter::SelectionOverlayAdapter(std::vector<DisplaySnapshot> snapshots,
                                                 bool allowsWindowClick, const IDisplayList& displays,
                                                 IScheduler& scheduler, OverlayWindowShelf* shelf)
    : controller_(std::make_unique<SelectionOverlayController>(std::move(snapshots), allowsWindowClick,
                                                               displays, &scheduler, shelf)) {
    // The callbacks are read when the outcome arrives, so the owner may set
    // them at any time before that.
    controller_->onSelect = [this](const Rect& selection, const DisplayGeometry& display) {
        // Called through a copy, so the function stays alive while it runs even if it replaces the
        // callback or destroys this adapter. An unset callback is skipped.
        if (auto select = onSelect) select(selection, display);
    };
    controller_->onClick = [this](const Point& point, const DisplayGeometry& display) {
        if (auto click = onClick) click(point, display);
    };
    controller_->onCancel = [this] {
        if (auto cancel = onCancel) cancel();
    };
    controller_->onFail = [this](const QString& message) {
        if (auto fail = onFail) fail(message);
    };
}

SelectionOverlayAdapter::~SelectionOverlayAdapter() = default;

// The returned function holds the display list and the scheduler by reference and the shelf by
// pointer; a null shelf is passed on as it is.
ISelectionOverlay::Factory SelectionOverlayAdapter::factory(const IDisplayList& displays,
                                                            IScheduler& scheduler, OverlayWindowShelf* shelf) {
    return [&displays, &scheduler, shelf](std::vector<DisplaySnapshot> snapshots, bool allowsWindowClick) {
        return std::make_unique<SelectionOverlayAdapter>(std::move(snapshots), allowsWindowClick, displays,
                                                         scheduler, shelf);
    };
}

// May call onCancel before it returns, when none of the snapshots fits its display any longer.
void SelectionOverlayAdapter::present() { controller_->present(); }

void SelectionOverlayAdapter::dismiss() { controller_->dismiss(); }

}  // namespace tolva
