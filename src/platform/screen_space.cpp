/*
 * Maps points and rectangles between the two spaces by shifting x and flipping y about the primary
 * monitor's bottom edge. current() feeds Qt's screens to fromMonitors(), which picks that monitor.
 * A ScreenSpace holds a copy of its geometry, so one made before a monitor change keeps converting
 * with the old values.
 */
#include "platform/screen_space.h"

#include <cmath>

#include <QGuiApplication>
#include <QScreen>

namespace tolva {

ScreenSpace ScreenSpace::fromMonitors(const std::vector<Monitor>& monitors) {
    if (monitors.empty()) return ScreenSpace();
    for (const auto& m : monitors)
        if (m.primary) return ScreenSpace(m.geometry);
    for (const auto& m : monitors)
        if (m.geometry.topLeft() == QPoint(0, 0)) return ScreenSpace(m.geometry);
    return ScreenSpace(monitors.front().geometry);
}

ScreenSpace ScreenSpace::current() {
    std::vector<Monitor> monitors;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens())
        monitors.push_back({s->geometry(), s == primary});
    return fromMonitors(monitors);
}

namespace {
// QRect::bottom() is y + height − 1; the flip needs the edge itself, 1080 and not 1079 for a
// height of 1080 at y 0.
double bottomOf(const QRect& r) { return double(r.y()) + double(r.height()); }

}  // namespace

// With a 1920×1080 primary at (0, 0), a 200×30 rectangle at (100, 50) gets y = 1080 − 80 = 1000.
Rect ScreenSpace::toModel(const QRectF& r) const {
    return Rect(r.x() - primary_.x(), bottomOf(primary_) - (r.y() + r.height()), r.width(), r.height());
}

QRectF ScreenSpace::toQt(const Rect& r) const {
    const Rect s = r.standardized();
    return QRectF(s.origin.x + primary_.x(), bottomOf(primary_) - (s.origin.y + s.size.height), s.size.width,
                  s.size.height);
}

QRect ScreenSpace::toQtAligned(const Rect& r) const {
    const QRectF f = toQt(r);
    // Both edges are rounded, not the width: left 10.2 and width 5.5 give 10 and 16, so 6 pixels
    // cover it all.
    const int left = int(std::floor(f.left()));
    const int top = int(std::floor(f.top()));
    const int right = int(std::ceil(f.left() + f.width()));
    const int bottom = int(std::ceil(f.top() + f.height()));
    return QRect(left, top, right - left, bottom - top);
}

Point ScreenSpace::toModel(QPointF p) const { return {p.x() - primary_.x(), bottomOf(primary_) - p.y()}; }

QPointF ScreenSpace::toQt(Point p) const { return {p.x + primary_.x(), bottomOf(primary_) - p.y}; }

// Pixel (0, 0) of that primary becomes (0.5, 1079.5), inside the display and not on its edge.
Point ScreenSpace::pixelToModel(QPoint pixel) const { return toModel(QPointF(pixel.x() + 0.5, pixel.y() + 0.5)); }

}  // namespace tolva
