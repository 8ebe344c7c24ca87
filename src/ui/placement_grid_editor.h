#pragma once

#include <map>

#include <QWidget>

#include "core/placement_preferences.h"

namespace tolva {

class PlacementZoneCard;

// The nine slots as three rows of cards: choosing a card selects its zone
// for editing; each card's switch turns its zone on or off.
class PlacementGridEditor final : public QWidget {
    Q_OBJECT
public:
    explicit PlacementGridEditor(QWidget* parent = nullptr);

    void showZones(const PlacementPreferences& preferences, PlacementSlot selection);
    PlacementZoneCard* card(PlacementSlot slot) const { return cards_.at(slot); }

signals:
    void slotChosen(PlacementSlot slot);
    void zoneEdited(const PlacementZone& zone);

private:
    std::map<PlacementSlot::Value, PlacementZoneCard*> cards_;
    PlacementPreferences shown_;
};

}  // namespace tolva
