#pragma once

#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/placement_zone.h"
#include "core/point.h"
#include "core/rect.h"

namespace tolva {

// The zones of the placement wheel. Nothing forces one zone per slot or an
// order: lookups take the first zone of a slot.
struct PlacementPreferences {
    // A default-built value holds the default zones.
    std::vector<PlacementZone> zones = defaultZones();

    PlacementPreferences() = default;
    explicit PlacementPreferences(std::vector<PlacementZone> zones) : zones(std::move(zones)) {}

    // The nine slots in case order, all enabled: quarters, halves and the
    // whole visible frame in the middle, named "Maximize".
    static std::vector<PlacementZone> defaultZones();

    // The first zone of the slot.
    std::optional<PlacementZone> zone(PlacementSlot slot) const;
    // Replaces the first zone of the same slot, or appends the zone.
    void setZone(const PlacementZone& zone);
    void reset() { zones = defaultZones(); }

    // The zone for a pointer at `screenPoint`: the zone of the slot under the
    // point (thirds of the display's frame) when it is enabled and usable,
    // else the nearest enabled usable zone on the visible frame.
    std::optional<PlacementZone> resolvedZone(Point screenPoint, const Rect& screenFrame,
                                              const Rect& visibleFrame) const;
    // The enabled, usable zone whose frame's midpoint lies nearest to `point`;
    // the earlier zone on a tie.
    std::optional<PlacementZone> nearestEnabledZone(Point point, const Rect& visibleFrame) const;

    friend bool operator==(const PlacementPreferences&, const PlacementPreferences&) = default;
};

// {"zones": [zone, …]}, the zones as held, in order.
nlohmann::ordered_json toJson(const PlacementPreferences& preferences);
// Fails (nullopt) only when the value is not an object. A missing "zones" or
// one bad element discards the stored zones entirely; the stored zones then
// replace the default zone of their slot (a later duplicate wins), so the
// result always holds the nine slots in default order. A centre zone still
// holding one of the earlier default frames becomes the full-frame
// "Maximize" zone, keeping its enabled state.
std::optional<PlacementPreferences> placementPreferencesFromJson(const nlohmann::ordered_json& json);

}  // namespace tolva
