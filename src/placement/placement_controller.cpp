/*
 * Carries one window placement from capture to applied frame. begin() stores the target, builds
 * the overlay and wires its handlers; those lead to select(), which writes the frame, or
 * cancelled(), which drops the target. overlay_ is the sole mark of a running placement, so a
 * second begin() is ignored until it is released. The handlers pass their overlay's address, and a
 * call from an overlay other than the current one is dropped.
 */
#include "placement/placement_controller.h"

#include "core/app_settings.h"
#include "core/hotkey_action.h"
#include "placement/window_display_context.h"
#include "platform/display_list.h"
#include "platform/scheduler.h"
#include "support/settings_store.h"

namespace tolva {

PlacementController::PlacementController(SettingsStore& settings, IWindowManager& windowManager,
                                         const IDisplayList& displays, IScheduler& scheduler,
                                         PlacementOverlayFactory makeOverlay)
    : settings_(settings),
      windowManager_(windowManager),
      displays_(displays),
      scheduler_(scheduler),
      makeOverlay_(std::move(makeOverlay)) {}

// The flag is cleared first, so a handler firing during dismiss(), or later from a retired overlay
// the scheduler still holds, cannot reach the destroyed controller.
PlacementController::~PlacementController() {
    *alive_ = false;
    if (overlay_) overlay_->dismiss();
}

void PlacementController::reportError() {
    if (const std::optional<QString> error = windowManager_.takeLastError(); error && onError)
        onError(*error);
}

void PlacementController::changed() {
    if (onChange) onChange();
}

void PlacementController::retireOverlay() {
    if (!overlay_) return;
    // Shared ownership keeps the lambda copyable, which a captured unique_ptr would not; the
    // overlay goes with its last copy.
    std::shared_ptr<IPlacementOverlay> retired(overlay_.release());
    scheduler_.schedule(0, [retired] {});
}

void PlacementController::begin(bool holdToApply) {
    if (overlay_) return;
    // Captured before the overlay appears, since the wheel may take the focus.
    std::optional<PlacementTarget> target = windowManager_.capturePlacementTarget();
    if (!target) {
        reportError();
        return;
    }
    target_ = std::move(target);
    const auto context = WindowDisplayContext::current(displays_.displays());
    if (!context || context->displays.empty()) {
        target_.reset();
        if (onError) onError(QStringLiteral("No displays are available."));
        return;
    }
    std::optional<KeyCombo> holdCombo;
    if (holdToApply) {
        holdCombo = settings_.settings().combo(HotkeyAction::placementMode);
        // No shortcut in either place leaves this empty, and a click applies the placement.
        if (!holdCombo) {
            const auto& defaults = HotkeyAction::defaultCombos();
            if (const auto it = defaults.find(HotkeyAction::placementMode); it != defaults.end())
                holdCombo = it->second;
        }
    }
    // The placement keeps the zones it started with, whatever the settings
    // do meanwhile.
    const PlacementPreferences preferences = settings_.settings().placement;
    if (makeOverlay_) overlay_ = makeOverlay_(context->displays, preferences, holdCombo);
    if (!overlay_) {
        target_.reset();
        return;
    }
    IPlacementOverlay* overlay = overlay_.get();
    std::weak_ptr<bool> alive = alive_;
    overlay->onSelect = [this, alive, overlay](const Rect& frame, const DisplayGeometry&) {
        if (auto a = alive.lock(); a && *a) select(overlay, frame);
    };
    overlay->onCancel = [this, alive, overlay] {
        if (auto a = alive.lock(); a && *a) cancelled(overlay);
    };
    // May run cancelled() before returning, which empties overlay_.
    overlay->present();
    // An overlay with nothing to show cancels at once.
    if (overlay_) changed();
}

void PlacementController::select(IPlacementOverlay* overlay, const Rect& frame) {
    // A handler of an overlay that is no longer ours changes nothing.
    if (overlay != overlay_.get()) return;
    overlay->dismiss();
    retireOverlay();
    std::optional<PlacementTarget> target = std::move(target_);
    // A moved-from optional still holds a value, so target() would report a stale window without
    // this.
    target_.reset();
    if (!target) return;
    windowManager_.applyPlacement(frame, *target);
    reportError();
    changed();
}

void PlacementController::cancelled(IPlacementOverlay* overlay) {
    if (overlay != overlay_.get()) return;
    overlay->dismiss();
    retireOverlay();
    target_.reset();
    changed();
}

void PlacementController::cancel() {
    if (!overlay_) return;
    if (overlay_->isPresented()) {
        // dismiss() calls no handler, so onCancel is called by hand; begin() has routed it to
        // cancelled().
        const auto handler = overlay_->onCancel;
        overlay_->dismiss();
        if (handler) handler();
    }
    retireOverlay();
    target_.reset();
    changed();
}

}  // namespace tolva
