#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/running_application.h"

class QWindow;

namespace tolva {

// What the shell needs to know and do about other programs' windows: which one
// is in front, bringing one forward again, whether it has gone, and whether a
// compositing manager draws the screen (translucent windows need one).
class IWindowSystem {
public:
    virtual ~IWindowSystem() = default;

    // The program whose window is active now, or none.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // Asks the window manager to activate that program's window; false when
    // the request could not be sent (no display, or the window is gone).
    virtual bool activate(const RunningApplication& app) = 0;
    // True once the program's window or process no longer exists.
    virtual bool isTerminated(const RunningApplication& app) = 0;
    // Brings one of our own (mapped) windows to the front with the keyboard
    // focus, past the window manager's focus-stealing prevention.
    virtual void activateOwnWindow(QWindow* window) = 0;
    // Gives the keyboard to one of our windows outside the window manager's
    // stacking (an overlay), where it stands: no window manager activates
    // it, and nothing is raised.
    virtual void focusOwnOverlay(QWindow* window) { activateOwnWindow(window); }
    virtual bool compositorRunning() = 0;
    // Runs `changed` whenever a compositing manager starts or stops, for as
    // long as the returned handle is kept; an empty handle where such
    // changes are not heard of.
    virtual std::shared_ptr<void> observeCompositor(std::function<void()> changed) = 0;
    // This process, to tell our own windows from others'.
    virtual std::int64_t ownProcessId() const = 0;
};

}  // namespace tolva
