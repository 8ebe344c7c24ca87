#pragma once

#include "core/placement_preferences.h"

namespace tolva {

// The zone editor's rules, apart from any widget. The sliders speak whole
// percent; a stored rectangle may hold any fraction.
class PlacementZoneEdits {
public:
    PlacementZoneEdits() = delete;

    // The zone of the slot, or the one shown while the list holds none: the
    // whole visible frame, enabled, named after its slot.
    static PlacementZone zone(const PlacementPreferences& preferences, PlacementSlot slot);

    // "From left" moved to `percent`: the zone keeps its width inside the
    // frame (x stays 0 when it is wider than the frame).
    static PlacementRect withLeft(PlacementRect rect, double percent);
    // "From top": the same with y and height.
    static PlacementRect withTop(PlacementRect rect, double percent);
    // "Width": at least 3 %, at most what is left right of x (never less than
    // 3 %); then x moves back so the zone ends inside the frame.
    static PlacementRect withWidth(PlacementRect rect, double percent);
    // "Height": the same with y and height.
    static PlacementRect withHeight(PlacementRect rect, double percent);
};

}  // namespace tolva
