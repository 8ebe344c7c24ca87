#include "capture/overlay_window_shelf.h"

#include <algorithm>
#include <utility>

#include "common/capture_log.h"
#include "common/selection_overlay_window.h"

namespace tolva {

OverlayWindowShelf::OverlayWindowShelf(IScheduler& scheduler, double keepSeconds, Prepare prepare)
    : release_(scheduler), ahead_(scheduler), keepSeconds_(keepSeconds), prepare_(std::move(prepare)) {}

OverlayWindowShelf::~OverlayWindowShelf() { clear(); }

SelectionOverlayWindow* OverlayWindowShelf::take(const Rect& displayFrame, const ScreenSpace& space) {
    const QRect place = space.toQtAligned(displayFrame);
    const auto it = std::find_if(kept_.begin(), kept_.end(),
                                 [&](SelectionOverlayWindow* w) { return w->home() == place; });
    if (it == kept_.end()) {
        auto* made = new SelectionOverlayWindow(displayFrame, space);
        if (prepare_) prepare_(*made);
        return made;
    }
    SelectionOverlayWindow* window = *it;
    kept_.erase(it);
    return window;
}

void OverlayWindowShelf::put(SelectionOverlayWindow* window) {
    if (!window) return;
    kept_.push_back(window);
    while (kept_.size() > kMostKept) {
        kept_.front()->deleteLater();
        kept_.erase(kept_.begin());
    }
    release_.start(keepSeconds_, [this] { rest(); });
}

void OverlayWindowShelf::prepareAhead(double afterSeconds, const IDisplayList& displays) {
    ahead_.start(afterSeconds, [this, &displays] {
        const ScreenSpace space = displays.screenSpace();
        int made = 0;
        for (const DisplayGeometry& d : displays.displays()) {
            const QRect place = space.toQtAligned(d.frame);
            if (std::any_of(kept_.begin(), kept_.end(), [&](SelectionOverlayWindow* w) { return w->home() == place; }))
                continue;
            if (kept_.size() >= kMostKept) break;
            auto* window = new SelectionOverlayWindow(d.frame, space);
            if (prepare_) prepare_(*window);
            window->showResting();
            kept_.push_back(window);
            ++made;
        }
        qCDebug(captureLog, "Selection overlay windows made ahead: %d.", made);
    });
}

void OverlayWindowShelf::rest() {
    release_.cancel();
    for (SelectionOverlayWindow* w : kept_) w->rest();
}

void OverlayWindowShelf::clear() {
    release_.cancel();
    ahead_.cancel();
    // Later: a window may be put back from inside its own event handler.
    for (SelectionOverlayWindow* w : std::exchange(kept_, {})) w->deleteLater();
}

}  // namespace tolva
