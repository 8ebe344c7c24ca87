#pragma once

class QWidget;

namespace tolva {

class IWindowSystem;

// Activates a window of ours once the window manager has mapped it (a
// request for a window it does not manage yet would be lost), so that it
// takes the focus even while another program is in front. Call before the
// window shows; the watch ends with the first exposure or with the window.
void activateWhenExposed(QWidget* window, IWindowSystem& windowSystem);

// The same for an overlay of ours outside the window manager: it takes the
// keyboard itself once it is on the screen (IWindowSystem::focusOwnOverlay).
void focusOverlayWhenExposed(QWidget* overlay, IWindowSystem& windowSystem);

}  // namespace tolva
