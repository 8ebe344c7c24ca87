#pragma once

#include <QColor>

namespace tolva {

// A colour of the wheel at a given opacity.
inline QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

}  // namespace tolva
