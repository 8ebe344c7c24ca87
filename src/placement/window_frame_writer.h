#pragma once

#include "common/i_window_manager.h"
#include "core/rect.h"

namespace tolva {

class IWindowMover;

// Writes a frame to one window in one request and checks, once the window
// manager has settled, that it landed; a window that did not take it goes
// back to where it was.
class WindowFrameWriter {
public:
    // Verification: how close a window must land (a program that sizes its
    // window in steps may fall short by less than one step, see ZoneFit).
    static constexpr double kTolerance = 2;
    // Requests sent before giving up: some programs take a new size only
    // once they stand at the new position.
    static constexpr int kAttempts = 2;
    // The window manager has settled when no change came for kQuietMs; it
    // gets at most kSettleLimitMs for one request.
    static constexpr int kQuietMs = 60;
    static constexpr int kSettleLimitMs = 400;

    explicit WindowFrameWriter(IWindowMover& mover) : mover_(mover) {}

    // `frame` in screen space; true when the window was read back there. A
    // window that does not take the frame goes back to where it was.
    bool setAppKitFrame(const AXWindow& window, const Rect& frame, double primaryScreenHeight);

    // True when the last failed write left the window exactly where it was:
    // the window manager did not move it at all (a tiling window manager
    // keeps its tiled windows in their tiles).
    bool lastWriteWasHeldInPlace() const { return heldInPlace_; }

    // Each of the four values differs by at most `tolerance`.
    static bool framesAreClose(const Rect& a, const Rect& b, double tolerance);

    // The window's frame in window-list space; none when unreadable.
    std::optional<Rect> readFrame(const AXWindow& window);

private:
    void restore(const AXWindow& window, const Rect& original);

    IWindowMover& mover_;
    bool heldInPlace_ = false;
};

}  // namespace tolva
