#pragma once

#include <QWidget>

#include "core/placement_zone.h"

class QAbstractButton;
class QLabel;

namespace tolva {

class ToggleSwitch;

// One slot of the zone grid: a face showing the zone's shape (grey when the
// zone is off, framed when it is the one being edited), its name and a small
// on/off switch.
class PlacementZoneCard final : public QWidget {
    Q_OBJECT
public:
    explicit PlacementZoneCard(PlacementSlot slot, QWidget* parent = nullptr);

    void setZone(const PlacementZone& zone, bool selected);
    QAbstractButton* face() const;
    ToggleSwitch* enabledSwitch() const { return enabled_; }
    QLabel* nameLabel() const { return name_; }
    // Where the zone's shape is drawn on a face of `size`.
    static QRectF shapeArea(const PlacementRect& rect, const QSizeF& size);

signals:
    void chosen();
    void enabledToggled(bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Face;
    // Fits the name to the card: smaller down to three quarters, then cut.
    void fitName();
    QString fullName_;
    Face* face_;
    QLabel* name_;
    ToggleSwitch* enabled_;
};

}  // namespace tolva
