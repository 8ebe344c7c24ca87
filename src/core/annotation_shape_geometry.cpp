/*
 * Derives arrow barbs, box corners and ellipse polygons from two points. The box functions take
 * minima and maxima first, so the two corners may come in either order.
 */
#include "core/annotation_shape_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolva {

std::optional<ArrowHead> AnnotationShapeGeometry::arrowHead(Point start, Point end, double lineWidth) {
    const double length = std::hypot(end.x - start.x, end.y - start.y);
    // The negated comparison makes a NaN length give no head as well.
    if (!(length > minimumLength)) return std::nullopt;
    constexpr double barbAngle = std::numbers::pi / 7;
    const double angle = std::atan2(end.y - start.y, end.x - start.x);
    // For a length of 100 and a line width of 4, max(9, 18) is below the cap of 65, so the barb is
    // 18; at length 10 the cap of 6.5 wins.
    const double barb = std::min(0.65 * length, std::max(9.0, 4.5 * lineWidth));
    return ArrowHead{
        {end.x - std::cos(angle - barbAngle) * barb, end.y - std::sin(angle - barbAngle) * barb},
        {end.x - std::cos(angle + barbAngle) * barb, end.y - std::sin(angle + barbAngle) * barb},
    };
}

QList<Point> AnnotationShapeGeometry::rectangleCorners(Point start, Point end) {
    const double minX = std::min(start.x, end.x);
    const double maxX = std::max(start.x, end.x);
    const double minY = std::min(start.y, end.y);
    const double maxY = std::max(start.y, end.y);
    return {{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}, {minX, minY}};
}

QList<Point> AnnotationShapeGeometry::ellipsePoints(Point start, Point end, int segments) {
    const double width = std::abs(end.x - start.x);
    const double height = std::abs(end.y - start.y);
    if (!(width > 0) || !(height > 0)) return {};
    const int n = std::max(segments, 8);
    const double centerX = std::min(start.x, end.x) + width / 2;
    const double centerY = std::min(start.y, end.y) + height / 2;
    QList<Point> points;
    points.reserve(n + 1);
    // Running to i = n adds the closing point, which equals the first up to rounding.
    for (int i = 0; i <= n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        points.append({centerX + std::cos(t) * width / 2, centerY + std::sin(t) * height / 2});
    }
    return points;
}

}  // namespace tolva
