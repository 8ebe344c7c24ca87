/*
 * Owns at most one overlay and ends it in two steps: dismissed now, destroyed by a queued call.
 */
#include "common/selection_overlay_holder.h"

#include <QMetaObject>
#include <QObject>

namespace tolva {

SelectionOverlayHolder::~SelectionOverlayHolder() {
    if (overlay_) overlay_->dismiss();
}

ISelectionOverlay* SelectionOverlayHolder::hold(std::unique_ptr<ISelectionOverlay> overlay) {
    overlay_ = std::move(overlay);
    return overlay_.get();
}

bool SelectionOverlayHolder::release(const ISelectionOverlay* overlay) {
    if (!overlay_ || overlay_.get() != overlay) return false;
    releaseAny();
    return true;
}

void SelectionOverlayHolder::releaseAny() {
    if (!overlay_) return;
    // Emptied before dismiss(), so a callback that releases again from inside it finds nothing
    // held.
    std::shared_ptr<ISelectionOverlay> done(std::move(overlay_));
    done->dismiss();
    QMetaObject::invokeMethod(
        context_, [done] {}, Qt::QueuedConnection);
}

}  // namespace tolva
