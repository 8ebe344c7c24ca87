/*
 * Computes the rectangle that results from moving one slider. The percentages are turned into
 * fractions of the frame, and both axes share the two helpers below.
 */
#include "ui/placement_zone_edits.h"

#include <algorithm>

namespace tolva {
namespace {

// Keeps the extent and limits the origin: with extent 0.5, 70 percent becomes 0.5.
double origin(double percent, double extent) {
    const double limit = 100 - extent * 100;
    if (limit < 0 || percent <= 0) return 0;
    return std::min(percent, limit) / 100;
}

// The new extent, and the origin pulled back so the zone ends in the frame.
void extent(double percent, double& start, double& size) {
    const double limit = 100 - start * 100;
    // The floor of 3 wins over the room left. With start 0.99 only 1 percent remains, yet the size
    // becomes 0.03 and the start moves back to 0.97.
    const double value = percent <= 3 ? 3 : std::min(percent, std::max(3.0, limit));
    size = value / 100;
    start = std::min(start, std::max(0.0, 1 - size));
}

}  // namespace

PlacementZone PlacementZoneEdits::zone(const PlacementPreferences& preferences, PlacementSlot slot) {
    if (auto z = preferences.zone(slot)) return *z;
    return PlacementZone(slot, std::nullopt, true, PlacementRect::full);
}

PlacementRect PlacementZoneEdits::withLeft(PlacementRect rect, double percent) {
    rect.x = origin(percent, rect.width);
    return rect;
}

PlacementRect PlacementZoneEdits::withTop(PlacementRect rect, double percent) {
    rect.y = origin(percent, rect.height);
    return rect;
}

PlacementRect PlacementZoneEdits::withWidth(PlacementRect rect, double percent) {
    extent(percent, rect.x, rect.width);
    return rect;
}

PlacementRect PlacementZoneEdits::withHeight(PlacementRect rect, double percent) {
    extent(percent, rect.y, rect.height);
    return rect;
}

}  // namespace tolva
