/*
 * Runs each image edit on a small image and reads single pixels at places worked out from the
 * geometry. An edit takes the base image, its shape or region and an allocator, and returns an
 * ImageEdit with an outcome and an image, leaving the base usable for comparison; gaussianBlur
 * differs by changing its image in place. Tests that expect a change unwrap the result with
 * applied, while those that expect no change or a lack of memory look at the outcome.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "screenshot/screenshot_image_edits.h"

namespace tolva {
namespace {

using E = ScreenshotImageEdits;

QImage filled(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// Checks the outcome here, so the callers need to look at nothing but pixels. A wrong outcome is
// recorded, and the image is still returned.
QImage applied(const ImageEdit& edit) {
    EXPECT_EQ(edit.outcome, ImageEditOutcome::applied);
    return edit.image;
}

// Leaves room for smoothed edges, where the stroke colour is mixed with the background.
bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
// Exact, alpha included, so that even a faint trace of a stroke is noticed.
bool isWhite(QRgb c) { return c == qRgb(255, 255, 255); }

const QColor kRed(255, 0, 0);

TEST(ScreenshotImageEditsTest, PenWithOnePointIsADotOfTheStrokeWidth) {
    const QImage out = applied(E::pen(filled(40, 40, Qt::white), {QPointF(20, 20)}, kRed, 10, E::allocate));
    // A width of 10 gives a radius of 5, so the dot spans 15 to 25: pixel 17 lies inside, pixels
    // 26 and 27 outside.
    EXPECT_TRUE(isRed(out.pixel(20, 20)));
    EXPECT_TRUE(isRed(out.pixel(17, 20)));
    EXPECT_TRUE(isWhite(out.pixel(26, 20)));
    EXPECT_TRUE(isWhite(out.pixel(20, 27)));
}

TEST(ScreenshotImageEditsTest, PenStrokeFollowsItsPointsWithTheWidth) {
    const QImage out =
        applied(E::pen(filled(60, 40, Qt::white), {QPointF(10, 20), QPointF(50, 20)}, kRed, 6, E::allocate));
    for (int x = 10; x <= 50; x += 10) EXPECT_TRUE(isRed(out.pixel(x, 20))) << x;
    // A width of 6 covers y from 17 to 23, so row 22 is inside the stroke and row 25 is beyond it.
    EXPECT_TRUE(isRed(out.pixel(30, 22)));
    EXPECT_TRUE(isWhite(out.pixel(30, 25)));
    EXPECT_TRUE(isWhite(out.pixel(55, 20)));  // round cap of radius 3 ends at 53
}

TEST(ScreenshotImageEditsTest, ShapesAreStrokedNeverFilled) {
    const QImage base = filled(80, 60, Qt::white);
    const QImage rect =
        applied(E::shape(base, E::Shape::rectangle, {10, 10}, {70, 50}, kRed, 2, E::allocate));
    // The stroke is centred on the edge: 2 wide around x = 10 covers 9 to 11, which takes in pixel
    // 10 completely.
    EXPECT_TRUE(isRed(rect.pixel(10, 30)));
    EXPECT_TRUE(isRed(rect.pixel(40, 50)));
    EXPECT_TRUE(isWhite(rect.pixel(40, 30)));
    const QImage ellipse =
        applied(E::shape(base, E::Shape::ellipse, {10, 10}, {70, 50}, kRed, 2, E::allocate));
    // The ellipse has its centre at (40, 30) and radii of 30 and 20, so it touches the box at (40,
    // 10) and (10, 30). For (12, 12) the sum (28/30)² + (18/20)² is about 1.68, above 1 and so
    // outside.
    EXPECT_TRUE(isRed(ellipse.pixel(40, 10)));
    EXPECT_TRUE(isRed(ellipse.pixel(10, 30)));
    EXPECT_TRUE(isWhite(ellipse.pixel(40, 30)));
    EXPECT_TRUE(isWhite(ellipse.pixel(12, 12)));  // the corner lies outside the ellipse
}

TEST(ScreenshotImageEditsTest, AClickWithLineOrArrowLeavesADotAndTheArrowsWingsPointLeft) {
    const QImage base = filled(60, 60, Qt::white);
    const QImage line = applied(E::shape(base, E::Shape::line, {30, 30}, {30, 30}, kRed, 6, E::allocate));
    EXPECT_TRUE(isRed(line.pixel(30, 30)));
    EXPECT_TRUE(isWhite(line.pixel(20, 30)));

    // Start and end coincide, so there is no direction to take from them; the arrow is drawn as if
    // it pointed right.
    const QImage arrow = applied(E::shape(base, E::Shape::arrow, {30, 30}, {30, 30}, kRed, 2, E::allocate));
    // Head length max(8, 4 × 2) = 8; wings at ±147.6° from pointing right.
    const auto [a, b] = E::arrowWings({30, 30}, {30, 30}, 8);
    // The cosine of 147.6° is about -0.844, so both wings end near x = 30 - 6.75 = 23.25.
    EXPECT_LT(a.x(), 24);
    EXPECT_LT(b.x(), 24);
    EXPECT_NEAR(a.y(), 30 + 8 * std::sin(E::kArrowWingAngle), 1e-9);
    // Halfway along each wing the stroke covers most of the pixel.
    for (QPointF wing : {a, b}) {
        // The middle of a wing lies near x = 26.6, with y about 2.1 above or below 30, so pixels
        // (26, 32) and (26, 27) are read.
        const QPointF mid = (QPointF(30, 30) + wing) / 2;
        const QRgb c = arrow.pixel(int(mid.x()), int(mid.y()));
        // On white, green falls from 255 towards 0 as coverage grows; below 170 means that more
        // than a third of the pixel is covered.
        EXPECT_TRUE(qRed(c) > 200 && qGreen(c) < 170) << mid.x() << "," << mid.y();
    }
    // The tip is at the click itself, so nothing is drawn to its right.
    EXPECT_TRUE(isWhite(arrow.pixel(36, 30)));
}

TEST(ScreenshotImageEditsTest, BlurRadiusFollowsTheSmallerSide) {
    struct Case {
        QRectF r;
        double radius;
    };
    // The values fit a twentieth of the smaller side with a floor of 6: 300 gives 15, while 100
    // would give 5 and is raised to 6.
    for (const Case& c : {Case{{0, 0, 200, 100}, 6}, Case{{0, 0, 400, 300}, 15}, Case{{0, 0, 4, 4}, 6}})
        EXPECT_DOUBLE_EQ(E::blurRadius(c.r), c.radius) << c.r.width() << "x" << c.r.height();
}

TEST(ScreenshotImageEditsTest, BlurSoftensInsideTheRegionAndLeavesTheRestAlone) {
    // Vertical stripes of black and white, 2 pixels each.
    QImage base = filled(120, 80, Qt::white);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            if ((x / 2) % 2 == 0) base.setPixel(x, y, qRgb(0, 0, 0));
    // The smaller side is 40, so the radius is the minimum of 6.
    const QImage out = applied(E::blur(base, QRectF(20, 20, 60, 40), E::allocate));
    // These pixels lie at least 20 inside the region, more than three times the radius, so the
    // region's edges hardly affect them. Equal stripes average to about 127, and the bounds leave
    // room for some remaining ripple.
    for (int x = 40; x < 60; ++x) {
        const int grey = qRed(out.pixel(x, 40));
        EXPECT_GT(grey, 90) << x;
        EXPECT_LT(grey, 165) << x;
        EXPECT_EQ(qAlpha(out.pixel(x, 40)), 255);
    }
    EXPECT_EQ(out.pixel(10, 10), base.pixel(10, 10));
    EXPECT_EQ(out.pixel(100, 70), base.pixel(100, 70));
    // On the sampled row and 10 pixels past the region's right edge at 80, where a blur that
    // spilled over would show.
    EXPECT_EQ(out.pixel(90, 40), base.pixel(90, 40));
}

TEST(ScreenshotImageEditsTest, GaussianBlurKeepsAFlatAreaFlatAndFadesAtTheEdges) {
    QImage image = filled(64, 64, QColor(200, 100, 50));
    // Works in place and reports through its return value whether it succeeded.
    ASSERT_TRUE(E::gaussianBlur(image, 6, E::allocate));
    // Exact equality: the passes over a flat area must not let rounding drift the colour.
    EXPECT_EQ(image.pixel(32, 32), qRgb(200, 100, 50));
    // Beyond the edge lies transparency: the border is partly transparent.
    EXPECT_LT(qAlpha(image.pixel(0, 32)), 200);
    // At the border about half of the blur's weight falls outside, so alpha should be near 127;
    // the bounds are wide around that.
    EXPECT_GT(qAlpha(image.pixel(0, 32)), 60);
}

TEST(ScreenshotImageEditsTest, CropKeepsExactlyThePixelsOfTheRoundedOutRegion) {
    QImage base = filled(50, 40, Qt::white);
    base.setPixel(10, 5, qRgb(1, 2, 3));
    base.setPixel(29, 24, qRgb(4, 5, 6));
    // The edges round outwards: left 10.4 to 10, top 5.6 to 5, right 29.6 to 30, bottom 24.5 to
    // 25. That gives 20 by 20 pixels, with the two marked ones in opposite corners.
    const QImage out = applied(E::crop(base, QRectF(10.4, 5.6, 19.2, 18.9), E::allocate));
    ASSERT_EQ(out.size(), QSize(20, 20));
    EXPECT_EQ(out.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(out.pixel(19, 19), qRgb(4, 5, 6));
    // A region one pixel wide is too small to crop to and leaves the image as it is.
    EXPECT_EQ(E::crop(base, QRectF(10, 10, 1, 30), E::allocate).outcome, ImageEditOutcome::unchanged);
}

TEST(ScreenshotImageEditsTest, FillStopsAtTheToleranceOfTheSeedColourNotOfItsNeighbours) {
    // A row of pixels whose red rises by 28 (distance² 784) then 29 (841)
    // from the seed; each step to the next is small.
    struct Case {
        int red;
        bool filled;
    };
    // From the seed's 100, red 128 is 28 away and filled, 129 is 29 away and not. Those two differ
    // by 1, so comparing neighbours would carry the fill on to 135.
    const std::vector<Case> cases{{100, true}, {110, true},  {120, true},
                                  {128, true}, {129, false}, {135, false}};
    QImage base = filled(int(cases.size()), 1, Qt::black);
    for (int x = 0; x < int(cases.size()); ++x) base.setPixel(x, 0, qRgb(cases[x].red, 0, 0));
    const QImage out = applied(E::floodFill(base, {0.5, 0.5}, QColor(0, 0, 255), E::allocate));
    for (int x = 0; x < int(cases.size()); ++x)
        EXPECT_EQ(out.pixel(x, 0) == qRgb(0, 0, 255), cases[x].filled) << "red " << cases[x].red;
}

TEST(ScreenshotImageEditsTest, FillDoesNotLeakAcrossDiagonalGaps) {
    // Two white squares touching only at one corner, on black.
    QImage base = filled(10, 10, Qt::black);
    // The squares cover 0 to 4 and 5 to 9 on both axes, so (4, 4) and (5, 5) meet at a corner and
    // share no side.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            base.setPixel(x, y, qRgb(255, 255, 255));
            base.setPixel(x + 5, y + 5, qRgb(255, 255, 255));
        }
    const QImage out = applied(E::floodFill(base, {1, 1}, kRed, E::allocate));
    EXPECT_EQ(out.pixel(4, 4), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(5, 4), qRgb(0, 0, 0));
}

TEST(ScreenshotImageEditsTest, FillFollowsWindingRegionsAndEndsWithANearbyColour) {
    // A spiral-like maze: the fill must turn back upwards and downwards.
    QImage base = filled(9, 7, Qt::white);
    // The first wall is open at the bottom, at (2, 6), and the second at the top, at (5, 0). From
    // (0, 0) the fill must run down, up between the walls and down again on the right.
    for (int y = 0; y < 6; ++y) base.setPixel(2, y, qRgb(0, 0, 0));
    for (int y = 1; y < 7; ++y) base.setPixel(5, y, qRgb(0, 0, 0));
    // A colour two levels from white: within tolerance of the seed itself.
    const QImage out = applied(E::floodFill(base, {0, 0}, QColor(253, 255, 255), E::allocate));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool wall = (x == 2 && y < 6) || (x == 5 && y > 0);
            EXPECT_EQ(out.pixel(x, y), wall ? qRgb(0, 0, 0) : qRgb(253, 255, 255)) << x << "," << y;
        }
}

TEST(ScreenshotImageEditsTest, FillingWithTheColourAlreadyThereOrOutsideChangesNothing) {
    const QImage base = filled(5, 5, kRed);
    EXPECT_EQ(E::floodFill(base, {2, 2}, kRed, E::allocate).outcome, ImageEditOutcome::unchanged);
    // Columns run from 0 to 4, so x = 5 is the first one outside.
    EXPECT_EQ(E::floodFill(base, {5, 2}, Qt::blue, E::allocate).outcome, ImageEditOutcome::unchanged);
    // Cutting -0.5 down to an integer would give column 0, inside the image; rounding down gives
    // -1, which is outside.
    EXPECT_EQ(E::floodFill(base, {-0.5, 2}, Qt::blue, E::allocate).outcome, ImageEditOutcome::unchanged);
    // Translucent pixels of that colour still take the opaque fill.
    const QImage translucent = filled(5, 5, QColor(255, 0, 0, 255)).convertToFormat(QImage::Format_ARGB32);
    // Red is stored in full beside an alpha of 128, so this image differs from the fill in its
    // alpha alone.
    QImage half = translucent;
    half.fill(QColor(255, 0, 0, 128));
    EXPECT_EQ(E::floodFill(half, {2, 2}, kRed, E::allocate).outcome, ImageEditOutcome::applied);
}

TEST(ScreenshotImageEditsTest, AMovedSelectionLeavesOpaqueWhiteBehind) {
    QImage base = filled(40, 20, Qt::black);
    const QRectF selection(0, 0, 10, 10);
    QImage patch = filled(10, 10, kRed);
    // The patch lands on x 20 to 29 and y 5 to 14. (25, 10) lies in it, (2, 2) in the vacated
    // area, and (35, 2) in neither.
    const QImage out = applied(E::moveSelection(base, selection, patch, {20, 5}, E::allocate));
    EXPECT_EQ(out.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(25, 10), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(35, 2), qRgb(0, 0, 0));
}

TEST(ScreenshotImageEditsTest, EveryEditReportsMemoryThatCouldNotBeHad) {
    // A null image is how an allocator says that it has no memory.
    const ImageAllocator none = [](QSize) { return QImage(); };
    const QImage base = filled(20, 20, Qt::white);
    // With memory, these edits would have something to change, so an early answer of unchanged
    // cannot hide an unchecked allocation.
    const std::vector<std::pair<const char*, ImageEdit>> edits{
        {"pen", E::pen(base, {QPointF(2, 2)}, kRed, 2, none)},
        {"shape", E::shape(base, E::Shape::line, {1, 1}, {9, 9}, kRed, 2, none)},
        {"blur", E::blur(base, QRectF(2, 2, 10, 10), none)},
        {"crop", E::crop(base, QRectF(2, 2, 10, 10), none)},
        {"fill", E::floodFill(base, {2, 2}, kRed, none)},
        {"move", E::moveSelection(base, QRectF(0, 0, 4, 4), base, {2, 2}, none)},
    };
    for (const auto& [name, edit] : edits) EXPECT_EQ(edit.outcome, ImageEditOutcome::outOfMemory) << name;
}

}  // namespace
}  // namespace tolva
