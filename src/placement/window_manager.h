#pragma once

#include <optional>

#include <QString>

#include "common/i_window_manager.h"
#include "placement/window_display_context.h"
#include "placement/window_frame_writer.h"

namespace tolva {

class IDisplayList;
class IWindowMover;
class IWindowSystem;
class PermissionsService;

// Finds the focused window of the frontmost other program and writes frames
// to it through the window manager. One for the whole run, on the GUI thread.
class WindowManager final : public IWindowManager {
public:
    WindowManager(PermissionsService& permissions, IWindowSystem& windowSystem, IWindowMover& mover,
                  const IDisplayList& displays);

    std::optional<PlacementTarget> capturePlacementTarget() override;
    void applyPlacement(const Rect& frame, const PlacementTarget& target) override;
    std::optional<QString> takeLastError() override;

    const std::optional<QString>& lastError() const { return lastError_; }

    // The half of the display on the target's side, as a stepping stone for a
    // maximised window that refused the target; none for any other window.
    static std::optional<Rect> maximizedIntermediate(const Rect& current, const Rect& target,
                                                     const WindowDisplayContext& context);

private:
    bool ensureAccessibilityPermission();
    std::optional<AXWindow> focusedWindow();
    bool write(const Rect& frame, const AXWindow& window, const WindowDisplayContext& context,
               const QString& actionName);
    void status(const QString& text);

    PermissionsService& permissions_;
    IWindowSystem& windowSystem_;
    IWindowMover& mover_;
    const IDisplayList& displays_;
    WindowFrameWriter writer_;
    std::optional<QString> lastError_;
};

}  // namespace tolva
