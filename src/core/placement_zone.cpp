/*
 * Builds, compares and stores one zone: a slot with a name, a switch and a rectangle. Reading is
 * all or nothing, as one missing or wrong field rejects the zone, and the slot and rectangle are
 * checked by their own parsers.
 */
#include "core/placement_zone.h"

#include <nlohmann/json.hpp>

namespace tolva {

// Only an absent name is replaced by the slot's title; an empty one is stored as given, and
// displayName() shows the title in its place.
PlacementZone::PlacementZone(PlacementSlot slot, std::optional<QString> name, bool isEnabled,
                             PlacementRect rect)
    : slot(slot), name(name ? *name : slot.title()), isEnabled(isEnabled), rect(rect) {}

QString PlacementZone::displayName() const {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? slot.title() : trimmed;
}

// Names are equal when they are canonically the same text: "é" as one character equals "e" with a
// combining accent. The plain comparison comes first and saves normalizing in the usual case.
bool operator==(const PlacementZone& a, const PlacementZone& b) {
    const bool sameName = a.name == b.name || a.name.normalized(QString::NormalizationForm_C) ==
                                                  b.name.normalized(QString::NormalizationForm_C);
    return a.slot == b.slot && sameName && a.isEnabled == b.isEnabled && a.rect == b.rect;
}

nlohmann::ordered_json toJson(const PlacementZone& zone) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["slot"] = zone.slot.rawValue().toStdString();
    json["name"] = zone.name.toStdString();
    json["isEnabled"] = zone.isEnabled;
    json["rect"] = toJson(zone.rect);
    return json;
}

std::optional<PlacementZone> placementZoneFromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto slot = json.find("slot");
    const auto name = json.find("name");
    const auto enabled = json.find("isEnabled");
    const auto rect = json.find("rect");
    if (slot == json.end() || name == json.end() || enabled == json.end() || rect == json.end())
        return std::nullopt;
    // Must precede the reads below, because get_ref() and get() throw on a value of another type.
    if (!slot->is_string() || !name->is_string() || !enabled->is_boolean()) return std::nullopt;

    const auto slotValue =
        PlacementSlot::fromRawValue(QString::fromStdString(slot->get_ref<const std::string&>()));
    const auto rectValue = placementRectFromJson(*rect);
    if (!slotValue || !rectValue) return std::nullopt;
    return PlacementZone(*slotValue, QString::fromStdString(name->get_ref<const std::string&>()),
                         enabled->get<bool>(), *rectValue);
}

}  // namespace tolva
