/*
 * Paints a fixed-size miniature of the screen with the zone on it. setRect stores the rectangle
 * and schedules a repaint; paintEvent then converts it to widget coordinates through zoneArea.
 */
#include "ui/placement_zone_preview.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "support/tolva_theme.h"
#include "ui/tinted_gradient.h"

namespace tolva {

PlacementZonePreview::PlacementZonePreview(QWidget* parent) : QWidget(parent) {
    setFixedSize(170, 106);
    setAccessibleName(QString());
}

void PlacementZonePreview::setRect(const PlacementRect& rect) {
    rect_ = rect;
    update();
}

// The minimum of 2 grows a thin zone right and down from its corner, without moving that corner.
QRectF PlacementZonePreview::zoneArea(const PlacementRect& rect, const QSizeF& size) {
    const PlacementRect c = rect.clamped();
    return QRectF(c.x * size.width(), c.y * size.height(), std::max(2.0, c.width * size.width()),
                  std::max(2.0, c.height * size.height()));
}

void PlacementZonePreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    QPainterPath clip;
    clip.addRoundedRect(area, 6, 6);
    // The clip keeps the background, the thirds and the zone inside the rounded corners. It is
    // lifted before the rim is drawn, so the rim's outer edge is not cut.
    p.setClipPath(clip);
    p.fillRect(area, palette().color(QPalette::AlternateBase));
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.25f);
    p.setPen(QPen(line, 0.5));
    for (int i = 1; i <= 2; ++i) {
        // At a width of 170, the vertical lines fall near 56.7 and 113.3.
        const double x = area.width() * i / 3, y = area.height() * i / 3;
        p.drawLine(QPointF(x, 0), QPointF(x, area.height()));
        p.drawLine(QPointF(0, y), QPointF(area.width(), y));
    }
    const QRectF zone = zoneArea(rect_, area.size());
    p.setBrush(withOpacity(TolvaTheme::windows(), 0.35));
    p.setPen(QPen(TolvaTheme::windows(), 1.5));
    p.drawRoundedRect(zone.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(line, 1));
    p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

}  // namespace tolva
