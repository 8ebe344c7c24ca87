#pragma once

#include <QWidget>

#include "core/placement_slot.h"

class QLabel;
class QPushButton;

namespace tolva {

class Dialogs;
class PlacementGridEditor;
class PlacementZoneEditor;
class SettingsBinder;
class SettingsStore;

// The Windows section: the window margin, and the nine zones of the
// placement wheel edited on a grid of cards with the chosen zone's editor
// below. Every edit is one whole record assigned to the store; the next
// placement uses it.
class WindowsPane final : public QWidget {
    Q_OBJECT
public:
    WindowsPane(SettingsStore& settings, Dialogs& dialogs, QWidget* parent = nullptr);

    PlacementSlot selectedSlot() const { return selected_; }
    void selectSlot(PlacementSlot slot);
    PlacementGridEditor* grid() const { return grid_; }
    PlacementZoneEditor* editor() const { return editor_; }
    QLabel* gapText() const { return gapText_; }
    QLabel* placementFooter() const { return footer_; }
    // Asks, then puts the nine default zones back and selects the centre.
    void restoreDefaultPlacement();

private:
    void showZones();

    SettingsBinder* binder_;
    Dialogs& dialogs_;
    PlacementSlot selected_ = PlacementSlot::center;
    PlacementGridEditor* grid_;
    PlacementZoneEditor* editor_;
    QLabel* gapText_;
    QLabel* footer_;
};

}  // namespace tolva
