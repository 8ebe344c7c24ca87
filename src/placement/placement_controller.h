#pragma once

#include <memory>
#include <optional>

#include "common/i_placement_controller.h"
#include "common/i_window_manager.h"
#include "placement/i_placement_overlay.h"

namespace tolva {

class IDisplayList;
class IScheduler;
class SettingsStore;

// Runs one window placement at a time: captures the focused window, shows
// the wheel and writes the chosen zone's frame to the captured window.
class PlacementController final : public IPlacementController {
public:
    PlacementController(SettingsStore& settings, IWindowManager& windowManager, const IDisplayList& displays,
                        IScheduler& scheduler, PlacementOverlayFactory makeOverlay);
    ~PlacementController() override;

    void begin(bool holdToApply) override;
    void cancel() override;
    bool isPlacing() const override { return overlay_ != nullptr; }

    IPlacementOverlay* overlay() const { return overlay_.get(); }
    const std::optional<PlacementTarget>& target() const { return target_; }

private:
    void select(IPlacementOverlay* overlay, const Rect& frame);
    void cancelled(IPlacementOverlay* overlay);
    // Drops the running overlay; it is freed on the next turn of the event
    // loop, because it may be the caller.
    void retireOverlay();
    void reportError();
    void changed();

    SettingsStore& settings_;
    IWindowManager& windowManager_;
    const IDisplayList& displays_;
    IScheduler& scheduler_;
    PlacementOverlayFactory makeOverlay_;
    std::unique_ptr<IPlacementOverlay> overlay_;
    std::optional<PlacementTarget> target_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tolva
