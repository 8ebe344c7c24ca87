#pragma once

#include <functional>

class QObject;
class QWidget;
class QWindow;

namespace tolva {

class IWindowSystem;

// Runs `then` with the native window of `window` once it is on the screen
// (mapped by the window manager, where one manages it), unless `context`
// is gone by then. Call before the window shows; the watch ends with the
// first exposure or with the window.
void whenExposed(QWidget* window, QObject* context, std::function<void(QWindow*)> then);

// Activates a window of ours once the window manager has mapped it (a
// request for a window it does not manage yet would be lost), so that it
// takes the focus even while another program is in front. Call before the
// window shows.
void activateWhenExposed(QWidget* window, IWindowSystem& windowSystem);

}  // namespace tolva
