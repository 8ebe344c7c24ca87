/*
 * Checks which stroke of an annotation document is found at a point. Strokes are stored as
 * fractions of the image, while probe points, tolerances and the image size are in image units, so
 * the helpers below turn unit coordinates into the stored form. The tests fill a document through
 * addStroke, then ask strokeIndex for the nearest stroke whose painted edge lies within the
 * tolerance, or let eraseStroke remove that stroke. The segment distance underneath is tested by
 * itself first.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/annotation_document.h"

namespace tolva {
namespace {

// Image of 200 × 100 units: a document point (x, y) lies at (200x, 100y).
constexpr Size kImage{200, 100};

// The width is stored as a fraction of the image width whatever the direction of the stroke, so 10
// units become 0.05 here. Each call makes a new id, so two strokes built from the same arguments
// still differ in it.
AnnotationStroke stroke(AnnotationStrokeKind kind, QList<Point> points, double widthUnits) {
    return {QUuid::createUuid(), std::move(points), AnnotationColor::Red, widthUnits / kImage.width, kind};
}

// Document point from image units.
Point at(double x, double y) { return {x / kImage.width, y / kImage.height}; }

// The nearest point must stay between the two ends: (-3, 4) projects before the start, so its
// distance is the 3-4-5 hypotenuse to (0, 0) and not the 4 to the endless line. Coinciding ends
// leave no direction to project on and must give the distance to that one point.
TEST(AnnotationHitTestTest, DistanceToSegment) {
    struct Case {
        Point p, a, b;
        double distance;
    };
    const Case cases[] = {
        {{5, 3}, {0, 0}, {10, 0}, 3},    // beside the middle
        {{-3, 4}, {0, 0}, {10, 0}, 5},   // beyond the start
        {{13, -4}, {0, 0}, {10, 0}, 5},  // beyond the end
        {{3, 4}, {0, 0}, {0, 0}, 5},     // ends coincide
        {{2, 2}, {0, 0}, {4, 4}, 0},     // on it
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(AnnotationDocument::distance(c.p, c.a, c.b), c.distance, 1e-12)
            << "p (" << c.p.x << "," << c.p.y << ")";
    }
}

// One stroke of each kind alone in a document, tested at points given in
// image units: hit with the tolerance, or not.
TEST(AnnotationHitTestTest, EveryStrokeKindIsHitOnItsPaintedLine) {
    using K = AnnotationStrokeKind;
    struct Case {
        const char* name;
        AnnotationStroke stroke;
        Point probe;  // image units
        // Reach beyond half the painted width, limit included. (40, 27) lies 7 from the freehand
        // line of half width 5, so a tolerance of 2 hits and 1.9 does not.
        double tolerance;
        bool hit;
    };
    // Probes are placed so that only the intended part can explain a hit. (175, 46.5) is 3.5 from
    // the arrow's shaft, 2.5 beyond its half width of 1, so with tolerance 0.5 only the barb can
    // be hit; the plain line with the same numbers confirms it. The rectangle's corners are given
    // in reverse to show that their order does not matter. The flat ellipse has a box without
    // height and so no outline at all, which even an infinite tolerance must not turn into a hit.
    const Case cases[] = {
        // Freehand polyline (20,20)-(60,20)-(60,60), 10 units wide: half width 5.
        {"freehand on the line",
         stroke(K::freehand, {at(20, 20), at(60, 20), at(60, 60)}, 10),
         {40, 20},
         0,
         true},
        {"freehand at half the width",
         stroke(K::freehand, {at(20, 20), at(60, 20), at(60, 60)}, 10),
         {40, 25},
         0,
         true},
        {"freehand just beyond",
         stroke(K::freehand, {at(20, 20), at(60, 20), at(60, 60)}, 10),
         {40, 27},
         1.9,
         false},
        {"freehand within tolerance",
         stroke(K::freehand, {at(20, 20), at(60, 20), at(60, 60)}, 10),
         {40, 27},
         2,
         true},
        {"freehand second segment",
         stroke(K::freehand, {at(20, 20), at(60, 20), at(60, 60)}, 10),
         {66, 50},
         1,
         true},
        {"freehand inside the corner is far",
         stroke(K::freehand, {at(20, 20), at(60, 20), at(60, 60)}, 10),
         {30, 50},
         10,
         false},
        {"freehand dot", stroke(K::freehand, {at(100, 50)}, 8), {103, 50}, 0, true},
        {"freehand dot beyond", stroke(K::freehand, {at(100, 50)}, 8), {105, 50}, 0.5, false},
        // Line (20,50)-(180,50), 4 wide.
        {"line middle", stroke(K::line, {at(20, 50), at(100, 0), at(180, 50)}, 4), {100, 52}, 0, true},
        {"line ignores middle points",
         stroke(K::line, {at(20, 50), at(100, 0), at(180, 50)}, 4),
         {100, 0},
         10,
         false},
        {"line beyond end", stroke(K::line, {at(20, 50), at(180, 50)}, 4), {185, 50}, 2.9, false},
        {"line beyond end in tolerance", stroke(K::line, {at(20, 50), at(180, 50)}, 4), {185, 50}, 3, true},
        {"line of one point is a dot", stroke(K::line, {at(100, 50)}, 6), {100, 53}, 0, true},
        {"line of one point beyond", stroke(K::line, {at(100, 50)}, 6), {100, 54}, 0.5, false},
        {"short line is a dot at its start",
         stroke(K::line, {at(100, 50), at(100.4, 50)}, 0),
         {99, 50},
         1,
         true},
        // Arrow (20,50)→(180,50), 2 wide: barbs 9 long back from the tip, π/7 off the shaft.
        {"arrow shaft", stroke(K::arrow, {at(20, 50), at(180, 50)}, 2), {60, 51}, 0, true},
        {"arrow barb",
         stroke(K::arrow, {at(20, 50), at(180, 50)}, 2),
         {180 - 9 * std::cos(M_PI / 7), 50 + 9 * std::sin(M_PI / 7)},
         0,
         true},
        {"arrow barb's far side", stroke(K::arrow, {at(20, 50), at(180, 50)}, 2), {175, 50 - 3.5}, 0.5, true},
        {"plain line has no barb",
         stroke(K::line, {at(20, 50), at(180, 50)}, 2),
         {175, 50 - 3.5},
         0.5,
         false},
        // Rectangle box (40,20)-(160,80), 4 wide: only its outline.
        {"rectangle edge", stroke(K::rectangle, {at(160, 80), at(40, 20)}, 4), {100, 21}, 0, true},
        {"rectangle side", stroke(K::rectangle, {at(160, 80), at(40, 20)}, 4), {158, 50}, 0, true},
        {"rectangle centre", stroke(K::rectangle, {at(160, 80), at(40, 20)}, 4), {100, 50}, 5, false},
        {"rectangle outside", stroke(K::rectangle, {at(160, 80), at(40, 20)}, 4), {100, 86}, 4, true},
        {"rectangle outside beyond",
         stroke(K::rectangle, {at(160, 80), at(40, 20)}, 4),
         {100, 86},
         3.9,
         false},
        // Ellipse in (40,20)-(160,80): centre (100,50), radii 60 and 30.
        {"ellipse right", stroke(K::ellipse, {at(40, 20), at(160, 80)}, 4), {161, 50}, 0, true},
        {"ellipse bottom", stroke(K::ellipse, {at(40, 20), at(160, 80)}, 4), {100, 80}, 0, true},
        {"ellipse centre", stroke(K::ellipse, {at(40, 20), at(160, 80)}, 4), {100, 50}, 20, false},
        {"ellipse box corner is off the outline",
         stroke(K::ellipse, {at(40, 20), at(160, 80)}, 4),
         {40, 20},
         5,
         false},
        {"flat ellipse is never hit",
         stroke(K::ellipse, {at(40, 50), at(160, 50)}, 10),
         {100, 50},
         50,
         false},
        // No points.
        {"no points", stroke(K::freehand, {}, 10), {0, 0}, std::numeric_limits<double>::max(), false},
        {"no points, unbounded tolerance", stroke(K::line, {}, 10), {0, 0}, INFINITY, false},
        {"flat ellipse, unbounded tolerance",
         stroke(K::ellipse, {at(40, 50), at(160, 50)}, 10),
         {100, 50},
         INFINITY,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnnotationDocument d;
        d.addStroke(c.stroke);
        const auto index = d.strokeIndex(c.probe, c.tolerance, kImage);
        EXPECT_EQ(index.has_value(), c.hit);
        // A failed EXPECT does not stop the test, so the index is read only if there is one. It
        // must be 0 because the document holds a single stroke.
        if (index) {
            EXPECT_EQ(*index, 0);
        }
    }
}

TEST(AnnotationHitTestTest, WidthIsAFractionOfTheImageWidthInBothDirections) {
    // Width 0.1 of a 200 × 100 image is 20 units, also for a vertical line.
    AnnotationDocument d;
    d.addStroke({QUuid::createUuid(),
                 {{0.5, 0.1}, {0.5, 0.9}},
                 AnnotationColor::Red,
                 0.1,
                 AnnotationStrokeKind::line});
    // The half width is 10 units, so x = 110 lies exactly on the edge of the line at x = 100, and
    // 111 is 1 unit past it. Scaling the width by the image height would give a half width of 5
    // and miss both.
    EXPECT_TRUE(d.strokeIndex({110, 50}, 0, kImage));
    EXPECT_FALSE(d.strokeIndex({111, 50}, 0.5, kImage));
    // Points scale by each axis: the same document on a 400 × 100 image.
    EXPECT_TRUE(d.strokeIndex({220, 50}, 0, {400, 100}));
    // On the wider image the line moves to x = 200 and its half width grows to 20, so 220 is on
    // the edge while 110 is 70 units short of it.
    EXPECT_FALSE(d.strokeIndex({110, 50}, 0, {400, 100}));
}

TEST(AnnotationHitTestTest, NearestStrokeWinsAndTiesGoToTheLowerIndex) {
    AnnotationDocument d;
    // Heights exact in binary, so the two equal distances are exactly equal.
    d.addStroke(stroke(AnnotationStrokeKind::line, {at(0, 25), at(200, 25)}, 2));      // 0: 24 from y = 50
    // Distances count from the painted edge: 62.5 - 50 is 12.5, less the half width of 1.
    d.addStroke(stroke(AnnotationStrokeKind::line, {at(0, 62.5), at(200, 62.5)}, 2));  // 1: 11.5
    d.addStroke(stroke(AnnotationStrokeKind::line, {at(0, 37.5), at(200, 37.5)}, 2));  // 2: 11.5
    // Strokes 1 and 2 tie at 11.5, and the lower index wins. At y = 27 stroke 0 is 1 away and
    // stroke 2 is 9.5 away, so the order of adding decides ties only.
    EXPECT_EQ(d.strokeIndex({100, 50}, 30, kImage), 1);
    EXPECT_EQ(d.strokeIndex({100, 27}, 30, kImage), 0);
    EXPECT_EQ(d.strokeIndex({100, 36}, 30, kImage), 2);
    EXPECT_FALSE(d.strokeIndex({100, 50}, 11.4, kImage));
}

TEST(AnnotationHitTestTest, NothingIsHitOnAnImageWithoutArea) {
    AnnotationDocument d;
    d.addStroke(stroke(AnnotationStrokeKind::freehand, {at(0, 0), at(200, 100)}, 50));
    // Shows that the stroke can be hit at this point, so the misses below come from the image size
    // alone.
    EXPECT_TRUE(d.strokeIndex({0, 0}, 100, kImage));
    // NaN compares false with every number, so a test for a size of zero or less would let it
    // pass; the size has to be required to be positive.
    for (const Size size : {Size{0, 100}, Size{200, 0}, Size{-200, 100}, Size{NAN, 100}}) {
        EXPECT_FALSE(d.strokeIndex({0, 0}, 1e9, size)) << size.width << "x" << size.height;
        EXPECT_FALSE(d.eraseStroke({0, 0}, 1e9, size));
    }
    EXPECT_FALSE(AnnotationDocument{}.strokeIndex({0, 0}, 1e9, kImage));
}

TEST(AnnotationHitTestTest, EraseRemovesOnlyTheStrokeFound) {
    const AnnotationStroke twin = stroke(AnnotationStrokeKind::line, {at(0, 50), at(200, 50)}, 2);
    AnnotationStroke other = stroke(AnnotationStrokeKind::rectangle, {at(10, 10), at(190, 90)}, 2);
    // Same geometry as twin but another id, so the test can tell which of the two was removed.
    AnnotationStroke first = twin;
    first.id = QUuid::createUuid();
    AnnotationDocument d;
    d.addStroke(other);
    d.addStroke(first);
    d.addStroke(twin);
    // The note sits exactly on the probe point, where it would be found if notes were searched
    // too.
    d.addText({QUuid::createUuid(), QStringLiteral("note"), at(100, 50), AnnotationColor::Black, 0.1, 0.5});

    EXPECT_TRUE(d.eraseStroke({100, 50}, 1, kImage));
    ASSERT_EQ(d.strokes.size(), 2);
    EXPECT_EQ(d.strokes[0], other);
    EXPECT_EQ(d.strokes[1], twin) << "the lower of two identical strokes goes";
    EXPECT_EQ(d.texts.size(), 1) << "notes take no part";

    // This call takes the remaining line. The next one finds only the rectangle, whose nearest
    // edge is 40 units from (100, 50), far beyond the tolerance of 1.
    EXPECT_TRUE(d.eraseStroke({100, 50}, 1, kImage));
    EXPECT_FALSE(d.eraseStroke({100, 50}, 1, kImage)) << "the rectangle's inside is not hit";
    EXPECT_EQ(d.strokes.size(), 1);
}

}  // namespace
}  // namespace tolva
