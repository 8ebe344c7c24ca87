#pragma once

#include <array>

#include <QWidget>

#include "core/placement_zone.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace tolva {

class PlacementZonePreview;
class ToggleSwitch;

// The chosen zone: its name, whether the wheel offers it, "Fill Screen",
// a preview, and four percentage sliders that keep it inside the frame.
class PlacementZoneEditor final : public QWidget {
    Q_OBJECT
public:
    enum Slider { fromLeft, fromTop, width, height };

    explicit PlacementZoneEditor(QWidget* parent = nullptr);

    void showZone(const PlacementZone& zone);
    QLineEdit* nameField() const { return name_; }
    ToggleSwitch* enabledSwitch() const { return enabled_; }
    QPushButton* fillScreenButton() const { return fill_; }
    QSlider* slider(Slider s) const { return sliders_[s]; }
    QLabel* valueText(Slider s) const { return values_[s]; }
    PlacementZonePreview* preview() const { return preview_; }

signals:
    // The zone as the user just changed it.
    void zoneEdited(const PlacementZone& zone);

private:
    void edit(const PlacementZone& zone);

    PlacementZone zone_{PlacementSlot::center, std::nullopt, true, PlacementRect::full};
    QLineEdit* name_;
    ToggleSwitch* enabled_;
    QPushButton* fill_;
    PlacementZonePreview* preview_;
    std::array<QSlider*, 4> sliders_{};
    std::array<QLabel*, 4> values_{};
};

}  // namespace tolva
