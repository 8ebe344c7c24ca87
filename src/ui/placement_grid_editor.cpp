/*
 * Lays out one card per placement slot, three to a row, and turns the cards' signals into slot and
 * zone signals. It saves nothing: an edit goes out as a changed zone, and the cards take new zones
 * only through showZones().
 */
#include "ui/placement_grid_editor.h"

#include <QGridLayout>

#include "ui/placement_zone_card.h"
#include "ui/placement_zone_edits.h"

namespace tolva {

PlacementGridEditor::PlacementGridEditor(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Nine mouse placement zones"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setSpacing(6);
    int i = 0;
    for (PlacementSlot slot : PlacementSlot::allCases()) {
        auto* card = new PlacementZoneCard(slot, this);
        // Index 5 lands in row 1, column 2.
        grid->addWidget(card, i / 3, i % 3);
        grid->setColumnStretch(i % 3, 1);
        ++i;
        cards_.emplace(slot, card);
        connect(card, &PlacementZoneCard::chosen, this, [this, slot] { emit slotChosen(slot); });
        connect(card, &PlacementZoneCard::enabledToggled, this, [this, slot](bool on) {
            // Starts from the zone last shown, so just the enabled flag is changed.
            PlacementZone zone = PlacementZoneEdits::zone(shown_, slot);
            zone.isEnabled = on;
            emit zoneEdited(zone);
        });
    }
}

void PlacementGridEditor::showZones(const PlacementPreferences& preferences, PlacementSlot selection) {
    // Kept for the toggle handlers, which build their edited zone from it.
    shown_ = preferences;
    for (auto& [slot, card] : cards_)
        card->setZone(PlacementZoneEdits::zone(preferences, slot), slot == selection);
}

}  // namespace tolva
