#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include <QPoint>

#include "platform/frame_extents.h"
#include "platform/window_mover.h"
#include "platform/x11/x11_connection.h"

struct xcb_connection_t;

namespace tolva {

// Moves other programs' windows the way pagers and tilers do under an EWMH
// window manager, on a connection of its own: _NET_MOVERESIZE_WINDOW with
// north-west gravity, so the corner given is the outer corner of the frame and
// the size asked for is the frame's less the decorations (_NET_FRAME_EXTENTS;
// the invisible shadow margins of client-side decorated windows,
// _GTK_FRAME_EXTENTS, are taken off). A maximised window is un-maximised
// first, because window managers keep maximised windows where they are.
class X11WindowMover final : public IWindowMover {
public:
    // `primaryOrigin`: the primary display's top-left corner in desktop
    // pixels, read at each call (the displays may change while we run).
    // `display`: nullptr for $DISPLAY.
    explicit X11WindowMover(std::function<QPoint()> primaryOrigin, const char* display = nullptr);
    ~X11WindowMover() override;
    X11WindowMover(const X11WindowMover&) = delete;
    X11WindowMover& operator=(const X11WindowMover&) = delete;

    bool canMoveWindows() override;
    bool isMovable(std::uint32_t window) override;
    std::optional<QPointF> position(std::uint32_t window) override;
    std::optional<QSizeF> size(std::uint32_t window) override;
    bool setPosition(std::uint32_t window, QPointF topLeft) override;
    bool setSize(std::uint32_t window, QSizeF size) override;
    bool setFrame(std::uint32_t window, QRectF frame) override;
    void waitForChange(std::uint32_t window, int milliseconds) override;
    void waitUntilSettled(std::uint32_t window, int quietMs, int limitMs) override;
    QSizeF resizeIncrements(std::uint32_t window) override;

private:
    struct Geometry {
        QPoint clientTopLeft;  // desktop pixels
        int width = 0, height = 0;
        FrameExtents frame;
    };

    std::uint32_t atom(const char* name);
    std::vector<std::uint32_t> cardinals(std::uint32_t window, std::uint32_t property, std::uint32_t type);
    std::optional<Geometry> geometry(std::uint32_t window);
    // The window's top-level ancestor (the frame a reparenting window
    // manager put it in) in root coordinates; none when it is a child of the
    // root itself.
    std::optional<QRect> frameWindowRect(std::uint32_t window);
    bool supports(const char* hint);
    void watch(std::uint32_t window);
    void restoreIfMaximized(std::uint32_t window);
    // A client message about `window` to the window manager (through the
    // root); false when it could not be sent.
    bool sendToWindowManager(std::uint32_t window, std::uint32_t type,
                             const std::array<std::uint32_t, 5>& data);
    bool moveResize(std::uint32_t window, std::uint32_t presentFlags, int x, int y, int width, int height);
    // Reads the events that have arrived; true when one concerned `window`.
    bool drainEvents(std::uint32_t window);

    // Opened on first use.
    xcb_connection_t* connection() { return lazy_.get(); }
    std::uint32_t root() { return lazy_.root(); }
    LazyX11Connection lazy_;
    std::function<QPoint()> primaryOrigin_;
    X11AtomCache atoms_;
    std::set<std::uint32_t> watched_;
    std::set<std::uint32_t> changed_;
};

}  // namespace tolva
