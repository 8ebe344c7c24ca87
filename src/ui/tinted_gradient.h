#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QRectF>

namespace tolva {

// The soft tint the settings and welcome windows lay over their surfaces: a
// diagonal gradient from the top-left corner (colour at `opacity`) through
// the colour at 0.35 of that opacity to clear at the bottom-right corner.
QLinearGradient tintedGradient(const QRectF& rect, const QColor& color, double opacity);

// A colour with its alpha replaced.
QColor withOpacity(QColor color, double opacity);

}  // namespace tolva
