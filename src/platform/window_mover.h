#pragma once

#include <cstdint>
#include <optional>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace tolva {

// Reads and writes the outer frame (decorations included) of another
// program's top-level window through the window manager. Positions are in
// window-list space: points with the origin at the top-left corner of the
// primary display, y down. Writes are requests: the window manager and the
// program may apply them late, change them or refuse them, so callers read the
// frame back to learn what happened.
class IWindowMover {
public:
    virtual ~IWindowMover() = default;

    // False when no window manager that moves windows for others runs (then
    // no window can be moved at all).
    virtual bool canMoveWindows() = 0;
    // True when `window` is an ordinary application window (not the desktop,
    // a panel or a menu) that still exists.
    virtual bool isMovable(std::uint32_t window) = 0;

    // The frame's top-left corner and size; none when the window is gone.
    virtual std::optional<QPointF> position(std::uint32_t window) = 0;
    virtual std::optional<QSizeF> size(std::uint32_t window) = 0;

    // Each moves one corner or sets one size, keeping the top-left corner.
    // A window that is maximised is restored to a normal window first. True
    // when the request went out; false when it could not be made (no window).
    virtual bool setPosition(std::uint32_t window, QPointF topLeft) = 0;
    virtual bool setSize(std::uint32_t window, QSizeF size) = 0;

    // Moves and resizes in one request, so the window manager never sees the
    // frames in between. `frame`: the outer frame in window-list space.
    virtual bool setFrame(std::uint32_t window, QRectF frame) = 0;

    // Waits at most `milliseconds` for the window manager to report a change
    // of the window's geometry; returns at once when one is already pending.
    virtual void waitForChange(std::uint32_t window, int milliseconds) = 0;
    // Waits until the window manager has settled after a write: the first
    // change (at most `limitMs`), then until no change came for `quietMs`
    // (the whole wait at most `limitMs`).
    virtual void waitUntilSettled(std::uint32_t window, int quietMs, int limitMs) = 0;

    // The steps in which the window's program lets its size change (a
    // terminal's character cell); 1 × 1 when it gives none.
    virtual QSizeF resizeIncrements(std::uint32_t window) = 0;
};

}  // namespace tolva
