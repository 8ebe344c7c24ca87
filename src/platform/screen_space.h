#pragma once

#include <vector>

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include "core/point.h"
#include "core/rect.h"

namespace tolva {

// Converts between the model's screen space (points, origin at the bottom-left
// corner of the primary display, y up) and Qt's desktop space (origin top-left
// of the virtual desktop, y down). This is the only place where the two meet.
//
// With P the primary monitor in desktop coordinates:
//   x_model = x − P.left,  y_model = (P.top + P.height) − (y + h).
class ScreenSpace {
public:
    struct Monitor {
        QRect geometry;
        bool primary = false;
    };

    ScreenSpace() = default;
    explicit ScreenSpace(QRect primaryGeometry) : primary_(primaryGeometry) {}

    // The primary monitor: the one marked primary, else the one at the
    // desktop's (0, 0), else the first; an empty list gives an empty space.
    static ScreenSpace fromMonitors(const std::vector<Monitor>& monitors);
    // From the screens Qt knows now.
    static ScreenSpace current();

    QRect primaryGeometry() const { return primary_; }

    Rect toModel(const QRectF& r) const;
    Rect toModel(const QRect& r) const { return toModel(QRectF(r)); }
    QRectF toQt(const Rect& r) const;
    // A rectangle of whole desktop pixels (edges rounded outward).
    QRect toQtAligned(const Rect& r) const;

    Point toModel(QPointF p) const;
    QPointF toQt(Point p) const;
    // The pointer on desktop pixel (x, y) stands at that pixel's centre.
    Point pixelToModel(QPoint pixel) const;

private:
    QRect primary_;
};

}  // namespace tolva
