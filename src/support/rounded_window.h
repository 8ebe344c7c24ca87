#pragma once

#include <QPainterPath>
#include <QRect>
#include <QRectF>

class QPainter;
class QWidget;

namespace tolva {

// The rounded plates of our small frameless windows (toast, strip, palette,
// calendar, thumbnail, pin). With a compositor the corners are blended over
// a window cleared to transparency; without one nothing shows through, so
// the window is cut to the plate's shape instead.
namespace RoundedWindow {

QPainterPath plate(const QRectF& bounds, qreal radius);

// Cuts `window` to the rounded rectangle `bounds` (in its own coordinates).
void cutCorners(QWidget& window, const QRectF& bounds, qreal radius);

// Clears `area` to full transparency; painting goes on over it as usual.
void clearToTransparent(QPainter& painter, const QRect& area);

}  // namespace RoundedWindow

}  // namespace tolva
