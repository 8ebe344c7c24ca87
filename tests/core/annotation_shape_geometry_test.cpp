/*
 * Checks the geometry from which arrows, rectangles and ellipses are built, each computed from a
 * start and an end point. Arrow heads are compared by barb length and angle and once by
 * coordinates, rectangles by their exact corner list, and ellipses by point count and by the
 * ellipse equation. Shapes too small to have an outline or a head must give an empty result.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "core/annotation_shape_geometry.h"

namespace tolva {
namespace {

double length(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(AnnotationShapeGeometryTest, ArrowHeadBarbLengths) {
    struct Case {
        Point start, end;
        double lineWidth;
        std::optional<double> barb;  // absent: no head
    };
    // The expected lengths fit the smaller of 0.65 times the arrow's length and a size of 4.5 line
    // widths, itself at least 9. Width 4 on a length of 100 gives 18, but on a length of 10 the
    // limit of 6.5 applies. A head needs a length above 0.5.
    const Case cases[] = {
        {{0, 0}, {0.5, 0}, 2, std::nullopt}, {{0, 0}, {0.3, 0.4}, 2, std::nullopt},  // exactly 0.5 long
        {{3, 3}, {3, 3}, 2, std::nullopt},   {{0, 0}, {0.51, 0}, 2, 0.65 * 0.51},
        {{0, 0}, {100, 0}, 2, 9.0},          {{0, 0}, {100, 0}, 4, 18.0},
        {{0, 0}, {10, 0}, 4, 6.5},           {{0, 0}, {100, 0}, 0, 9.0},
        {{50, 50}, {-50, -50}, 10, 45.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.start.x << "," << c.start.y << ")→(" << c.end.x << ","
                                        << c.end.y << ") lw " << c.lineWidth);
        const auto head = AnnotationShapeGeometry::arrowHead(c.start, c.end, c.lineWidth);
        ASSERT_EQ(head.has_value(), c.barb.has_value());
        if (!head) continue;
        EXPECT_NEAR(length(c.end, head->left), *c.barb, 1e-9);
        EXPECT_NEAR(length(c.end, head->right), *c.barb, 1e-9);
        // Both barbs point back along the shaft, π/7 off it on either side.
        const double shaft = std::atan2(c.start.y - c.end.y, c.start.x - c.end.x);
        const double left = std::atan2(head->left.y - c.end.y, head->left.x - c.end.x);
        const double right = std::atan2(head->right.y - c.end.y, head->right.x - c.end.x);
        // atan2 jumps from π to -π, so a plain difference can be off by a full turn; remainder
        // brings it back. For an arrow along x the shaft is at π and the right barb at -6π/7: the
        // difference -13π/7 becomes π/7.
        EXPECT_NEAR(std::remainder(left - shaft, 2 * std::numbers::pi), -std::numbers::pi / 7, 1e-9);
        EXPECT_NEAR(std::remainder(right - shaft, 2 * std::numbers::pi), std::numbers::pi / 7, 1e-9);
    }
}

TEST(AnnotationShapeGeometryTest, ArrowHeadCoordinates) {
    const auto head = AnnotationShapeGeometry::arrowHead({0, 0}, {100, 0}, 2);
    ASSERT_TRUE(head);
    const double c = 9 * std::cos(std::numbers::pi / 7);
    const double s = 9 * std::sin(std::numbers::pi / 7);
    // Fixes which side is called left: for an arrow towards larger x it is the one with larger y,
    // near (91.9, 3.9).
    EXPECT_NEAR(head->left.x, 100 - c, 1e-9);
    EXPECT_NEAR(head->left.y, s, 1e-9);
    EXPECT_NEAR(head->right.x, 100 - c, 1e-9);
    EXPECT_NEAR(head->right.y, -s, 1e-9);
}

TEST(AnnotationShapeGeometryTest, RectangleCornersRunFromMinimumAroundAndClose) {
    // The fifth point repeats the first, so drawing the list as a polyline closes the outline.
    EXPECT_EQ(AnnotationShapeGeometry::rectangleCorners({10, 20}, {0, 0}),
              (QList<Point>{{0, 0}, {10, 0}, {10, 20}, {0, 20}, {0, 0}}));
    EXPECT_EQ(AnnotationShapeGeometry::rectangleCorners({0, 20}, {10, 0}),
              (QList<Point>{{0, 0}, {10, 0}, {10, 20}, {0, 20}, {0, 0}}));
    EXPECT_EQ(AnnotationShapeGeometry::rectangleCorners({5, 5}, {5, 5}).size(), 5)
        << "also when the corners coincide";
}

TEST(AnnotationShapeGeometryTest, EllipsePoints) {
    struct Case {
        Point start, end;
        int segments;
        qsizetype count;
    };
    // The list holds one point more than the segments, and at least 8 segments are used, so 4 and
    // -3 both give 9 points. A box without width or height gives none.
    const Case cases[] = {
        {{0, 0}, {40, 20}, 4, 9}, {{0, 0}, {40, 20}, 64, 65}, {{0, 0}, {40, 20}, -3, 9},
        {{0, 5}, {40, 5}, 64, 0}, {{5, 0}, {5, 40}, 64, 0},   {{40, 20}, {0, 0}, 16, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "segments " << c.segments << " box " << c.end.x - c.start.x << "x"
                                        << c.end.y - c.start.y);
        const QList<Point> points = AnnotationShapeGeometry::ellipsePoints(c.start, c.end, c.segments);
        ASSERT_EQ(points.size(), c.count);
        if (points.isEmpty()) continue;
        EXPECT_NEAR(points.first().x, points.last().x, 1e-9);
        EXPECT_NEAR(points.first().y, points.last().y, 1e-9);
        // Every point lies on the inscribed ellipse of the box (0,0)-(40,20).
        for (const Point& p : points) {
            // Scaling by the radii 20 and 10 around the centre (20, 10) turns the ellipse into the
            // unit circle. The constants fit all cases that get here, since they share one box.
            const double u = (p.x - 20) / 20;
            const double v = (p.y - 10) / 10;
            EXPECT_NEAR(u * u + v * v, 1, 1e-9);
        }
        EXPECT_NEAR(points.first().x, 40, 1e-9) << "starts at angle 0";
        EXPECT_NEAR(points.first().y, 10, 1e-9);
    }
}

}  // namespace
}  // namespace tolva
