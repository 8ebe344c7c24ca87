#pragma once

#include <optional>

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include "core/placement_rect.h"
#include "core/placement_slot.h"

namespace tolva {

// The zone of one slot of the placement wheel; the slot is its identity.
struct PlacementZone {
    PlacementSlot slot;
    // The user's label; may be empty.
    QString name;
    // Whether the wheel offers the zone.
    bool isEnabled = true;
    PlacementRect rect;

    // Without a name the slot's title is the name.
    PlacementZone(PlacementSlot slot, std::optional<QString> name, bool isEnabled, PlacementRect rect);

    PlacementSlot id() const { return slot; }
    // The name trimmed of white space and line breaks, or the slot's title
    // when nothing is left.
    QString displayName() const;

    // Names compare by canonical equivalence, as all the record's texts do.
    friend bool operator==(const PlacementZone& a, const PlacementZone& b);
};

// {"slot", "name", "isEnabled", "rect"}, every key, the values as held.
nlohmann::ordered_json toJson(const PlacementZone& zone);
// All four keys are required with values of the right kind, the slot one of
// the nine case names; other keys are ignored.
std::optional<PlacementZone> placementZoneFromJson(const nlohmann::ordered_json& json);

}  // namespace tolva
