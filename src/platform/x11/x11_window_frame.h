#pragma once

#include <optional>

#include <QMargins>
#include <QRect>

class QWindow;

namespace tolva {

// One of our decorated windows as the user sees it: the client area with the
// window manager's decorations around it. Each call answers nothing when the
// application does not run on an X server or the window is not mapped.
class X11WindowFrame {
public:
    X11WindowFrame() = delete;

    // The client area in Qt's desktop coordinates, as the server has it now
    // (Qt may not have heard of the window manager's last move yet).
    static std::optional<QRect> client(QWindow* window);
    // How far the decorations reach past the client area: the published
    // _NET_FRAME_EXTENTS, else the frame window the manager put the client
    // in (i3 publishes none).
    static std::optional<QMargins> extents(QWindow* window);
    // The client area with the decorations.
    static std::optional<QRect> frame(QWindow* window);

    // Asks the window manager to put the client area at `client` (position
    // and size of the client itself, whatever gravity the manager would apply
    // to a plain configure request).
    static void moveClient(QWindow* window, const QRect& client);
};

}  // namespace tolva
