/*
 * Shows one zone as a small painted button with its name and a switch underneath. Data comes in
 * through setZone, which hands the zone to the face and brings the label and the switch into line.
 * User actions only leave as signals: a click on the face becomes chosen, the switch becomes
 * enabledToggled, and the stored zone stays as it was until setZone is called again. The full name
 * is kept apart from the label's text because fitName may shorten that text and has to start
 * afresh at every resize.
 */
#include "ui/placement_zone_card.h"

#include <algorithm>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "support/tolva_theme.h"
#include "ui/text_styles.h"
#include "ui/tinted_gradient.h"
#include "ui/toggle_switch.h"

namespace tolva {

class PlacementZoneCard::Face final : public QAbstractButton {
public:
    explicit Face(QWidget* parent) : QAbstractButton(parent) {
        setFixedHeight(52);
        setMinimumWidth(60);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    PlacementZone zone{PlacementSlot::center, std::nullopt, true, PlacementRect::full};
    bool selected = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::AlternateBase));
        p.drawRoundedRect(area, 5, 5);
        QColor secondary = palette().color(QPalette::WindowText);
        const QColor tone = zone.isEnabled ? TolvaTheme::windows() : secondary;
        const QRectF shape = shapeArea(zone.rect, area.size());
        p.setBrush(withOpacity(tone, zone.isEnabled ? 0.32 : 0.14));
        p.setPen(QPen(withOpacity(tone, 0.8), 1));
        // Insetting by half the pen's width keeps the 1 px outline inside the shape's own area;
        // the frames below are inset for the same reason.
        p.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        if (selected) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(TolvaTheme::windows(), 2));
            p.drawRoundedRect(area.adjusted(1, 1, -1, -1), 6, 6);
        }
        if (hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
            p.drawRoundedRect(area.adjusted(3, 3, -3, -3), 4, 4);
        }
    }
};

// Small zones are widened to 3 px about their centre, so the mark stays where the zone is. On a
// face 100 wide, x 0.5 and width 0.01 give a centre of 50.5 and a bar from 49 to 52.
QRectF PlacementZoneCard::shapeArea(const PlacementRect& rect, const QSizeF& size) {
    const PlacementRect c = rect.clamped();
    const double w = std::max(3.0, size.width() * c.width);
    const double h = std::max(3.0, size.height() * c.height);
    const QPointF centre((c.x + c.width / 2) * size.width(), (c.y + c.height / 2) * size.height());
    return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
}

PlacementZoneCard::PlacementZoneCard(PlacementSlot slot, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("zoneCard.") + slot.rawValue());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    face_ = new Face(this);
    connect(face_, &QAbstractButton::clicked, this, &PlacementZoneCard::chosen);
    layout->addWidget(face_);
    auto* line = new QHBoxLayout;
    line->setSpacing(5);
    name_ = TextStyles::label(QString(), TextStyles::caption(), this);
    // With the width hint ignored, a long name cannot widen the card; the label takes what the
    // layout leaves and fitName adapts the text to it.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(name_, 1);
    enabled_ = new ToggleSwitch(this);
    enabled_->setFixedSize(28, 16);
    connect(enabled_, &ToggleSwitch::toggled, this, &PlacementZoneCard::enabledToggled);
    line->addWidget(enabled_);
    layout->addLayout(line);
}

QAbstractButton* PlacementZoneCard::face() const { return face_; }

void PlacementZoneCard::setZone(const PlacementZone& zone, bool selected) {
    face_->zone = zone;
    face_->selected = selected;
    const QString name = zone.displayName();
    face_->setAccessibleName(name + QStringLiteral(" placement zone"));
    face_->setAccessibleDescription(selected ? QStringLiteral("Selected") : QStringLiteral("Not selected"));
    face_->setToolTip(QStringLiteral("Select ") + name + QStringLiteral(" to edit its size and position"));
    face_->update();
    fullName_ = name;
    fitName();
    enabled_->setAccessibleName(QStringLiteral("Enable ") + name);
    // Showing a zone must not look like a user's switch: without the blocker, a changed state
    // could go out as enabledToggled.
    const QSignalBlocker quiet(enabled_);
    enabled_->setChecked(zone.isEnabled);
}

void PlacementZoneCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitName();
}

// Tries whole pixel sizes downwards and stops at the first that fits; a 12 px base gives 12, 11,
// 10 and 9. If none fits, the smallest stays and the text is elided. The base font needs a pixel
// size, since pixelSize() is -1 for a font set in points and the loop would not run.
void PlacementZoneCard::fitName() {
    const QFont base = TextStyles::caption();
    const int room = name_->width();
    const int smallest = base.pixelSize() * 3 / 4;
    QFont f = base;
    for (int px = base.pixelSize(); px >= smallest; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(fullName_) <= room) break;
    }
    name_->setFont(f);
    // A label with no width yet keeps the whole name, as eliding to zero would leave nothing
    // readable.
    name_->setText(room > 0 ? QFontMetrics(f).elidedText(fullName_, Qt::ElideRight, room) : fullName_);
    name_->setToolTip(fullName_);
}

}  // namespace tolva
