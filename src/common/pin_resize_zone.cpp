/*
 * Chooses the pointer shape for a resize zone. Opposite corners stretch along the same diagonal,
 * so two painted arrows serve all four corners; makeDiagonalCursor() paints them and the two
 * accessors keep them. Painting needs a QPixmap, so the application object must exist before a
 * corner's cursor is first asked for.
 */
#include "common/pin_resize_zone.h"

#include <cmath>
#include <numbers>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tolva {

namespace {

constexpr double kCursorSize = 20;
constexpr double kBarbLength = 4.5;
constexpr double kBarbAngle = 0.78 * std::numbers::pi;

void addArrowHead(QPainterPath& path, QPointF tip, QPointF toward) {
    const double theta = std::atan2(toward.y() - tip.y(), toward.x() - tip.x());
    for (const double angle : {theta + kBarbAngle, theta - kBarbAngle}) {
        path.moveTo(tip);
        path.lineTo(tip + kBarbLength * QPointF(std::cos(angle), std::sin(angle)));
    }
}

// A double-headed diagonal arrow, white under black so that it shows on any
// background. The path is laid out with y up and flipped when painted.
QCursor makeDiagonalCursor(bool rising) {
    const QPointF a = rising ? QPointF(4, 4) : QPointF(4, 16);
    const QPointF b = rising ? QPointF(16, 16) : QPointF(16, 4);
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    addArrowHead(path, a, b);
    addArrowHead(path, b, a);

    // Holds 40 x 40 pixels marked with ratio 2, so the drawing below stays in 20 x 20 units and is
    // sharp on a dense screen.
    constexpr qreal kRatio = 2;
    QPixmap pixmap(int(kCursorSize * kRatio), int(kCursorSize * kRatio));
    pixmap.setDevicePixelRatio(kRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Together with the scale this maps y to 20 - y: the point (4, 4) is painted at (4, 16), near
    // the bottom-left, so the rising arrow ends at the top-right.
    painter.translate(0, kCursorSize);
    painter.scale(1, -1);
    // The white stroke of 4.5 leaves a rim of 1.25 on each side of the black one, and must be
    // painted first.
    painter.strokePath(path, QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.strokePath(path, QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.end();
    // The hot spot is the centre, so the middle of the arrow marks the dragged point.
    return QCursor(pixmap, int(kCursorSize / 2), int(kCursorSize / 2));
}

// Drawn once on first use and kept for the life of the process (never
// destroyed, so no pixmap outlives the application object).
const QCursor& fallingDiagonalCursor() {
    static const QCursor* cursor = new QCursor(makeDiagonalCursor(false));
    return *cursor;
}

const QCursor& risingDiagonalCursor() {
    static const QCursor* cursor = new QCursor(makeDiagonalCursor(true));
    return *cursor;
}

}  // namespace

bool isEdgeZone(PinResizeZone zone) {
    switch (zone) {
        case PinResizeZone::top:
        case PinResizeZone::bottom:
        case PinResizeZone::left:
        case PinResizeZone::right:
            return true;
        // The four corners end here, and so would a zone added to the enum later.
        default:
            return false;
    }
}

QCursor cursorForZone(PinResizeZone zone) {
    switch (zone) {
        case PinResizeZone::left:
        case PinResizeZone::right:
            return QCursor(Qt::SizeHorCursor);
        case PinResizeZone::top:
        case PinResizeZone::bottom:
            return QCursor(Qt::SizeVerCursor);
        case PinResizeZone::topLeft:
        case PinResizeZone::bottomRight:
            return fallingDiagonalCursor();
        case PinResizeZone::topRight:
        case PinResizeZone::bottomLeft:
            return risingDiagonalCursor();
    }
    return QCursor(Qt::ArrowCursor);
}

}  // namespace tolva
