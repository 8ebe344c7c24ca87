#pragma once

#include <optional>

#include <QList>

#include "core/point.h"

namespace tolva {

// The ends of an arrow head's two barbs; the tip is the arrow's end point.
struct ArrowHead {
    Point left;
    Point right;

    friend bool operator==(const ArrowHead&, const ArrowHead&) = default;
};

// Shape mathematics shared by drawing and hit-testing. Pure functions that
// work in whatever unit their arguments use.
class AnnotationShapeGeometry {
public:
    AnnotationShapeGeometry() = delete;

    // An arrow or line counts only when longer than this.
    static constexpr double minimumLength = 0.5;
    // Segments of the ellipse outline used for hit-testing.
    static constexpr int hitTestEllipseSegments = 64;

    // The two barbs, each π/7 off the shaft, of length
    // min(0.65 × length, max(9, 4.5 × lineWidth)); absent when the arrow is
    // not longer than minimumLength.
    static std::optional<ArrowHead> arrowHead(Point start, Point end, double lineWidth);
    // The closed outline (five points, the first repeated) of the box spanned
    // by two opposite corners.
    static QList<Point> rectangleCorners(Point start, Point end);
    // The closed polygon (n + 1 points, n = max(segments, 8)) of the ellipse
    // inscribed in the box spanned by two opposite corners; empty for a box of
    // zero width or height.
    static QList<Point> ellipsePoints(Point start, Point end, int segments);
};

}  // namespace tolva
