#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/display_geometry.h"
#include "core/key_combo.h"
#include "core/placement_preferences.h"
#include "core/rect.h"

namespace tolva {

// The wheel of one placement on every display. It ends exactly once, with
// onSelect (the chosen frame in screen space and its display) or onCancel,
// dismissing itself before it calls either.
class IPlacementOverlay {
public:
    virtual ~IPlacementOverlay() = default;

    virtual void present() = 0;
    // Hides everything and gives the focus back; calls neither handler.
    virtual void dismiss() = 0;
    virtual bool isPresented() const = 0;

    std::function<void(const Rect& frame, const DisplayGeometry& display)> onSelect;
    std::function<void()> onCancel;
};

// Makes the overlay of one placement: the displays, the zones and the
// shortcut whose release applies (none: a click applies).
using PlacementOverlayFactory = std::function<std::unique_ptr<IPlacementOverlay>(
    const std::vector<DisplayGeometry>& displays, const PlacementPreferences& preferences,
    const std::optional<KeyCombo>& holdCombo)>;

}  // namespace tolva
