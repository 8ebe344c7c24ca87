/*
 * Builds a rounded-rectangle path and masks a window with it; a painter can also clear an area
 * before the plate is drawn.
 */
#include "support/rounded_window.h"

#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace tolva::RoundedWindow {

QPainterPath plate(const QRectF& bounds, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(bounds, radius, radius);
    return path;
}

void cutCorners(QWidget& window, const QRectF& bounds, qreal radius) {
    window.setMask(QRegion(plate(bounds, radius).toFillPolygon().toPolygon()));
}

void clearToTransparent(QPainter& painter, const QRect& area) {
    const QPainter::CompositionMode mode = painter.compositionMode();
    // Source replaces the pixels; with SourceOver, filling with transparent would leave them as
    // they were.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area, Qt::transparent);
    painter.setCompositionMode(mode);
}

}  // namespace tolva::RoundedWindow
