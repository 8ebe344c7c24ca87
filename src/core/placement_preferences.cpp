/*
 * Picks the window zone for a pointer position and loads and saves the list of zones.
 * resolvedZone() first asks for the zone of the slot under the pointer and falls back to
 * nearestEnabledZone() when that one cannot be used. Loading starts from the default zones and
 * lays the stored ones over them by slot, so the list read back is complete whatever was stored; a
 * last step then updates old centre frames.
 */
#include "core/placement_preferences.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace tolva {

namespace {

// Earlier defaults of the centre zone, replaced by the full frame.
constexpr PlacementRect kLegacyCenterRects[] = {{0.15, 0.1, 0.7, 0.8}, {0.04, 0.05, 0.92, 0.9}};

// An empty result stands for "nothing usable stored": the merge in placementPreferencesFromJson()
// then has nothing to lay over the defaults.
std::vector<PlacementZone> readZones(const nlohmann::ordered_json& json) {
    const auto it = json.find("zones");
    if (it == json.end() || !it->is_array()) return {};
    std::vector<PlacementZone> zones;
    for (const auto& element : *it) {
        auto zone = placementZoneFromJson(element);
        if (!zone) return {};
        zones.push_back(std::move(*zone));
    }
    return zones;
}

}  // namespace

std::vector<PlacementZone> PlacementPreferences::defaultZones() {
    return {
        PlacementZone(PlacementSlot::topLeft, QStringLiteral("Top Left"), true, {0, 0, 0.5, 0.5}),
        PlacementZone(PlacementSlot::top, QStringLiteral("Top Half"), true, {0, 0, 1, 0.5}),
        PlacementZone(PlacementSlot::topRight, QStringLiteral("Top Right"), true, {0.5, 0, 0.5, 0.5}),
        PlacementZone(PlacementSlot::left, QStringLiteral("Left Half"), true, {0, 0, 0.5, 1}),
        PlacementZone(PlacementSlot::center, QStringLiteral("Maximize"), true, {0, 0, 1, 1}),
        PlacementZone(PlacementSlot::right, QStringLiteral("Right Half"), true, {0.5, 0, 0.5, 1}),
        PlacementZone(PlacementSlot::bottomLeft, QStringLiteral("Bottom Left"), true, {0, 0.5, 0.5, 0.5}),
        PlacementZone(PlacementSlot::bottom, QStringLiteral("Bottom Half"), true, {0, 0.5, 1, 0.5}),
        PlacementZone(PlacementSlot::bottomRight, QStringLiteral("Bottom Right"), true, {0.5, 0.5, 0.5, 0.5}),
    };
}

std::optional<PlacementZone> PlacementPreferences::zone(PlacementSlot slot) const {
    for (const auto& z : zones) {
        if (z.slot == slot) return z;
    }
    return std::nullopt;
}

void PlacementPreferences::setZone(const PlacementZone& zone) {
    for (auto& z : zones) {
        if (z.slot == zone.slot) {
            z = zone;
            return;
        }
    }
    zones.push_back(zone);
}

std::optional<PlacementZone> PlacementPreferences::resolvedZone(Point screenPoint, const Rect& screenFrame,
                                                                const Rect& visibleFrame) const {
    // The slot comes from the whole display, while the fallback measures on the visible frame. On
    // a 1440 × 900 display at the origin, (100, 800) is in the left and top thirds, so topLeft is
    // tried first.
    const auto z = zone(PlacementSlot::slot(screenPoint, screenFrame));
    if (z && z->isEnabled && z->rect.isUsable()) return z;
    return nearestEnabledZone(screenPoint, visibleFrame);
}

std::optional<PlacementZone> PlacementPreferences::nearestEnabledZone(Point point,
                                                                      const Rect& visibleFrame) const {
    std::optional<PlacementZone> best;
    double bestDistance = 0;
    for (const auto& z : zones) {
        if (!z.isEnabled || !z.rect.isUsable()) continue;
        // frame() turns the top-down fractions into screen space, the space of `point`. When the
        // visible frame is empty, each zone gives the zero rectangle, all distances are equal and
        // the first candidate is returned.
        const Point mid = z.rect.frame(visibleFrame).mid();
        const double dx = point.x - mid.x;
        const double dy = point.y - mid.y;
        const double distance = std::sqrt(dx * dx + dy * dy);
        if (!best || distance < bestDistance) {
            best = z;
            bestDistance = distance;
        }
    }
    return best;
}

nlohmann::ordered_json toJson(const PlacementPreferences& preferences) {
    nlohmann::ordered_json zones = nlohmann::ordered_json::array();
    for (const auto& z : preferences.zones) zones.push_back(toJson(z));
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["zones"] = std::move(zones);
    return json;
}

std::optional<PlacementPreferences> placementPreferencesFromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) return std::nullopt;

    PlacementPreferences preferences;  // the default zones
    for (const auto& stored : readZones(json)) {
        // Matching by slot keeps the default order whatever the stored order, and a slot that was
        // not stored keeps its default zone.
        for (auto& z : preferences.zones) {
            if (z.slot == stored.slot) {
                z = stored;
                break;
            }
        }
    }

    for (auto& z : preferences.zones) {
        if (z.slot != PlacementSlot::center) continue;
        for (const auto& legacy : kLegacyCenterRects) {
            // Compared exactly, so a centre zone the user has changed even slightly stays as it
            // is. On a match the name is replaced too, whatever it was. The full frame equals
            // neither old default, so the rest of the loop changes nothing more.
            if (z.rect == legacy) {
                z.name = QStringLiteral("Maximize");
                z.rect = PlacementRect::full;
            }
        }
        break;
    }
    return preferences;
}

}  // namespace tolva
