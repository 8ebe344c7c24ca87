/*
 * Hands overlay windows out and takes them back, matching them to displays by exact aligned
 * rectangle rather than by display id. Each window starts in make(), which prepares it and sets a
 * destroy watch on it, then moves between its caller and kept_; take() and put() both ask the
 * watch before a window changes hands. Lending adds a window to lent_ but leaves it in kept_, so
 * resting and trimming must pass over lent windows. Scheduled tasks put off the resting, the
 * making ahead and the buffer growth to later turns of the event loop.
 */
#include "capture/overlay_window_shelf.h"

#include <algorithm>
#include <utility>

#include "common/capture_log.h"
#include "common/selection_overlay_window.h"

namespace tolva {

OverlayWindowShelf::OverlayWindowShelf(IScheduler& scheduler, double keepSeconds, Prepare prepare, Mark mark,
                                       Blended blended)
    : release_(scheduler),
      ahead_(scheduler),
      grow_(scheduler),
      keepSeconds_(keepSeconds),
      prepare_(std::move(prepare)),
      mark_(std::move(mark)),
      blended_(std::move(blended)) {}

OverlayWindowShelf::~OverlayWindowShelf() { clear(); }

SelectionOverlayWindow* OverlayWindowShelf::make(const Rect& displayFrame, const ScreenSpace& space) {
    auto* made = new SelectionOverlayWindow(displayFrame, space);
    if (prepare_) prepare_(*made);
    auto watch = std::make_unique<X11WindowDestroyWatch>();
    watch->watch(made->windowHandle(), {});
    // Keyed by the window's address, so each path that deletes a window also takes its entry out
    // of the map.
    watches_[made] = std::move(watch);
    return made;
}

bool OverlayWindowShelf::isDestroyed(const SelectionOverlayWindow* window) const {
    const auto it = watches_.find(window);
    return it != watches_.end() && it->second->isDestroyed();
}

// Expects a window that is no longer in kept_: take() erases it first, and put() has not added it
// yet.
void OverlayWindowShelf::dropDestroyed(SelectionOverlayWindow* window) {
    if (auto it = watches_.find(window); it != watches_.end()) {
        lostWindows_.push_back(std::move(it->second));
        watches_.erase(it);
    }
    qCDebug(captureLog, "A selection overlay window another program destroyed is not kept.");
    // Later: a window may be put back from inside its own event handler.
    window->deleteLater();
}

SelectionOverlayWindow* OverlayWindowShelf::take(const Rect& displayFrame, const ScreenSpace& space) {
    const QRect place = space.toQtAligned(displayFrame);
    const auto it = std::find_if(kept_.begin(), kept_.end(),
                                 [&](SelectionOverlayWindow* w) { return w->home() == place; });
    if (it == kept_.end()) return make(displayFrame, space);
    SelectionOverlayWindow* window = *it;
    kept_.erase(it);
    // Taking a window ends its part in a lending. Were its entry left in lent_, endLending() would
    // later send it off the screen while an overlay is using it.
    const auto lent =
        std::find_if(lent_.begin(), lent_.end(), [&](const Lent& l) { return l.window == window; });
    if (lent != lent_.end()) {
        if (lent->shade->done) window->arrivedShaded();
        lent_.erase(lent);
    }
    // Asked only after the window has left both lists, so dropping it leaves no dangling pointer
    // behind.
    if (isDestroyed(window)) {
        dropDestroyed(window);
        return make(displayFrame, space);
    }
    return window;
}

void OverlayWindowShelf::put(SelectionOverlayWindow* window) {
    if (!window) return;
    if (isDestroyed(window)) return dropDestroyed(window);
    kept_.push_back(window);
    // Lent windows are passed over: with seven kept and the first one lent, the second goes. When
    // all are lent the loop breaks and the shelf stays above its limit until a later put().
    while (kept_.size() > kMostKept) {
        const auto oldest = std::find_if(kept_.begin(), kept_.end(), [this](auto* w) { return !isLent(w); });
        if (oldest == kept_.end()) break;
        watches_.erase(*oldest);
        (*oldest)->deleteLater();
        kept_.erase(oldest);
    }
    release_.start(keepSeconds_, [this] { rest(); });
}

void OverlayWindowShelf::prepareAhead(double afterSeconds, const IDisplayList& displays) {
    ahead_.start(afterSeconds, [this, &displays] {
        const ScreenSpace space = displays.screenSpace();
        int made = 0;
        for (const DisplayGeometry& d : displays.displays()) {
            const QRect place = space.toQtAligned(d.frame);
            if (std::any_of(kept_.begin(), kept_.end(),
                            [&](SelectionOverlayWindow* w) { return w->home() == place; }))
                continue;
            // Stops at the limit instead of trimming: with six kept, a further display gets its
            // window only when take() asks for one.
            if (kept_.size() >= kMostKept) break;
            SelectionOverlayWindow* window = make(d.frame, space);
            window->showResting();
            kept_.push_back(window);
            ++made;
        }
        if (mark_)
            for (const SelectionOverlayWindow* w : kept_)
                for (const bool windowClicks : {false, true}) {
                    // A throwaway entry: the calls matter only for the work they do the first
                    // time, including the drawing at the pointer, run here at the origin.
                    GrabShade::Window ahead;
                    mark_(*w, windowClicks, ahead);
                    if (ahead.atPointer) ahead.atPointer(QPoint(0, 0));
                }
        qCDebug(captureLog, "Selection overlay windows made ahead: %d.", made);
    });
}

std::shared_ptr<GrabShade> OverlayWindowShelf::lendForShade(const IDisplayList& displays, double alpha,
                                                            bool allowsWindowClick) {
    if (!lent_.empty()) return nullptr;
    const ScreenSpace space = displays.screenSpace();
    auto shade = std::make_shared<GrabShade>();
    shade->alpha = alpha;
    std::vector<SelectionOverlayWindow*> windows;
    for (const Rect& frame : displays.frames()) {
        const QRect place = space.toQtAligned(frame);
        const auto it = std::find_if(kept_.begin(), kept_.end(), [&](SelectionOverlayWindow* w) {
            return w->home() == place && w->isParked() && w->isVisible() && !isDestroyed(w);
        });
        // All or nothing: lent_ is untouched until each display has its window, so giving up here
        // needs no undoing.
        if (it == kept_.end()) return nullptr;
        windows.push_back(*it);
        GrabShade::Window& lent = shade->windows.emplace_back();
        lent.id = std::uint32_t((*it)->winId());
        lent.place = (*it)->nativeHome();
        if (mark_) mark_(**it, allowsWindowClick, lent);
    }
    if (windows.empty()) return nullptr;
    for (SelectionOverlayWindow* w : windows) lent_.push_back({w, shade});
    // Not before the capture is sent: growing the buffer holds up this
    // thread. A compositing manager is busy redrawing for the capture
    // meanwhile, and the threads that take the buffer's pages would slow it.
    if (!blended_ || !blended_())
        grow_.start(0, [this, weak = std::weak_ptr<GrabShade>(shade)] {
            // Each entry in lent_ holds the shade, so a failed lock means that none of its windows
            // is still lent. The comparison below keeps a newer lending's windows out of it.
            const std::shared_ptr<GrabShade> lending = weak.lock();
            if (!lending) return;
            for (const Lent& l : lent_)
                if (l.shade == lending) l.window->prepareDrawingBuffer(lending);
        });
    return shade;
}

// Touches only windows still lent, as take() has removed those an overlay uses. A null shade,
// which lendForShade() returns when it cannot lend, is accepted and ignored.
void OverlayWindowShelf::endLending(const std::shared_ptr<GrabShade>& shade) {
    if (!shade) return;
    for (auto it = lent_.begin(); it != lent_.end();) {
        if (it->shade != shade) {
            ++it;
            continue;
        }
        if (shade->done)
            it->window->leaveAfterShade();
        else
            it->window->releasePreparedBuffer();
        it = lent_.erase(it);
        // A rest skipped while it was lent comes later.
        release_.start(keepSeconds_, [this] { rest(); });
    }
}

bool OverlayWindowShelf::isLent(const SelectionOverlayWindow* window) const {
    return std::any_of(lent_.begin(), lent_.end(), [&](const Lent& l) { return l.window == window; });
}

void OverlayWindowShelf::rest() {
    release_.cancel();
    for (SelectionOverlayWindow* w : kept_)
        if (!isLent(w)) w->rest();
}

// Windows out with a caller are not in kept_ and so are left alone. With lent_ emptied, a later
// endLending() finds nothing to act on.
void OverlayWindowShelf::clear() {
    release_.cancel();
    ahead_.cancel();
    grow_.cancel();
    lent_.clear();
    // Later: a window may be put back from inside its own event handler.
    for (SelectionOverlayWindow* w : std::exchange(kept_, {})) {
        watches_.erase(w);
        w->deleteLater();
    }
}

}  // namespace tolva
