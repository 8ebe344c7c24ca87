#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>

#include "common/selection_overlay_window.h"
#include "placement/hold_release_monitor.h"
#include "placement/i_placement_overlay.h"
#include "placement/placement_overlay_view.h"
#include "platform/running_application.h"
#include "support/focus_restorer.h"
#include "support/focus_return.h"

namespace tolva {

class IDisplayList;
class IKeyboardState;
class IScheduler;
class IScreenCaptureService;
class IWindowSystem;

// The placement wheel over every display: one overlay window per display,
// the wheel on the display under the pointer, and the end of the placement
// by a click (click mode) or the release of the held shortcut (hold mode).
// Escape, a right click and a change of the displays cancel. The program
// that was in front gets the focus back on every way out.
class PlacementOverlayController final : public QObject,
                                         public IPlacementOverlay,
                                         private PlacementOverlayViewDelegate {
    Q_OBJECT
public:
    struct Services {
        IWindowSystem& windowSystem;
        const IDisplayList& displays;
        IScheduler& scheduler;
        // Reads the held keys in hold mode; none: every placement applies on
        // a click.
        IKeyboardState* keyboard = nullptr;
        // Without a compositor overlay windows cannot be see-through: the
        // displays are then shown frozen under the wheel.
        IScreenCaptureService* capture = nullptr;
        // The pointer in screen space.
        std::function<Point()> pointer;
    };

    PlacementOverlayController(Services services, std::vector<DisplayGeometry> displays,
                               PlacementPreferences preferences, std::optional<KeyCombo> holdCombo);
    ~PlacementOverlayController() override;

    void present() override;
    void dismiss() override;
    bool isPresented() const override { return presented_; }

    const std::vector<SelectionOverlayWindow*>& windows() const { return windows_; }
    PlacementOverlayView* view(std::size_t i) const;
    bool isHoldMode() const { return holdCombo_.has_value(); }
    HoldReleaseMonitor* holdMonitor() const { return holdMonitor_; }

private:
    void placementViewDidHover(PlacementOverlayView* view) override;
    void placementViewDidSelect(PlacementOverlayView* view, const Rect& frame,
                                const DisplayGeometry& display) override;
    void placementViewDidCancel(PlacementOverlayView* view) override;

    void buildWindows();
    void orderFront();
    void finishFromHotkeyRelease();
    void endWithCancel();
    void endWithSelection(const Rect& frame, const DisplayGeometry& display);

    Services services_;
    std::vector<DisplayGeometry> displays_;
    PlacementPreferences preferences_;
    std::optional<KeyCombo> holdCombo_;
    std::vector<SelectionOverlayWindow*> windows_;
    HoldReleaseMonitor* holdMonitor_ = nullptr;
    FocusRestorer focus_{services_.windowSystem};
    FocusReturn focusReturn_{focus_};
    bool presented_ = false;
    bool waitingForBackground_ = false;
    QMetaObject::Connection displayChange_;
};

}  // namespace tolva
