#pragma once

#include "common/i_window_manager.h"
#include "core/rect.h"

namespace tolva {

class IWindowMover;

// Writes a frame to one window and checks that it landed, trying the write
// orders that different programs need: some apply a size only at the old
// position, others a position only at the old size.
class WindowFrameWriter {
public:
    // Verification: how close a window must land, how often it is read and
    // how long the window manager gets between two reads.
    static constexpr double kTolerance = 2;
    static constexpr int kAttempts = 4;
    static constexpr int kWaitMs = 15;

    explicit WindowFrameWriter(IWindowMover& mover) : mover_(mover) {}

    // `frame` in screen space; true when the window was read back there. A
    // window that takes no order goes back to where it was.
    bool setAppKitFrame(const AXWindow& window, const Rect& frame, double primaryScreenHeight);

    // Each of the four values differs by at most `tolerance`.
    static bool framesAreClose(const Rect& a, const Rect& b, double tolerance);

    // The window's frame in window-list space; none when unreadable.
    std::optional<Rect> readFrame(const AXWindow& window);

private:
    bool verify(const AXWindow& window, const Rect& target, int attempts);

    IWindowMover& mover_;
};

}  // namespace tolva
