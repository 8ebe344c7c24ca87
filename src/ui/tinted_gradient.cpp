/*
 * Builds a diagonal three-stop gradient by replacing, not scaling, the colour's alpha at each
 * stop.
 */
#include "ui/tinted_gradient.h"

namespace tolva {

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return color;
}

QLinearGradient tintedGradient(const QRectF& rect, const QColor& color, double opacity) {
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0, withOpacity(color, opacity));
    // An opacity of 0.07 gives 0.0245 here.
    g.setColorAt(0.5, withOpacity(color, opacity * 0.35));
    g.setColorAt(1, withOpacity(color, 0));
    return g;
}

}  // namespace tolva
