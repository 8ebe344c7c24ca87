/*
 * Checks how a selection on screen becomes a cut of pixels from a captured image. A selection in
 * points with y up goes through pixelCropRect, which clips it to the display, scales it by image
 * size over display size, flips y and rounds to whole pixels; crop then copies that rectangle. The
 * tests first pin the arithmetic with a table, then compare cut pixels with an image that encodes
 * coordinates, then check that the cut has memory of its own. Short tests at the end cover the
 * scale helpers and a constant.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>
#include <QColor>
#include <QImage>

#include "core/snip_geometry.h"

namespace tolva {
namespace {

// Uses one rectangle for both rectangles of the geometry. The scale stays 1 unless given, even
// where a test's image has two pixels per point.
DisplayGeometry display(Rect frame, double scale = 1) { return DisplayGeometry{1, frame, frame, scale}; }

// One row of the table. The rows fix the rounding: the origin is floored and the size is ceiled on
// its own, not from the far edge. With x 100.25, width 50 and two pixels per point, the left edge
// 200.5 becomes 200 and the width stays 100; rounding the far edge 300.5 up would give 101.
struct CropCase {
    const char* name;
    Rect frame;
    // Size in pixels. Divided by the frame's size it gives pixels per point, so a 720 wide image
    // of a 1440 wide frame halves the selection.
    Size image;
    // May reach past the frame, have a negative size or hold NaN; clipping comes before scaling.
    Rect selection;
    // Rect::zero() stands for "nothing to cut", which includes an overlap of less than one point
    // in either direction. An overlap of exactly one point still counts and gives at least one
    // pixel.
    Rect expected;
};

// Every case is in screen space (origin bottom-left of the primary display,
// y up); the expected rectangles are image pixels (origin top-left, y down).
const CropCase kCropCases[] = {
    {"scale 2, fractional selection",
     Rect(0, 0, 1440, 900),
     {2880, 1800},
     Rect(100.25, 200.5, 50, 30),
     Rect(200, 1339, 100, 60)},
    {"scale 1, origin floored and width ceiled",
     Rect(0, 0, 1440, 900),
     {1440, 900},
     Rect(10.6, 0, 20.2, 10),
     Rect(10, 890, 21, 10)},
    {"secondary display left of the primary",
     Rect(-1920, 0, 1920, 1080),
     {1920, 1080},
     Rect(-1000, 100, 200, 100),
     Rect(920, 880, 200, 100)},
    {"half-point origin rounds down, size rounds up",
     Rect(0, 0, 1440, 900),
     {1440, 900},
     Rect(10.5, 0.5, 10, 10),
     Rect(10, 889, 10, 10)},
    {"scale 1, across the right and top edges",
     Rect(0, 0, 1440, 900),
     {1440, 900},
     Rect(1400, 850, 100, 100),
     Rect(1400, 0, 40, 50)},
    {"scale 2, across the right and top edges",
     Rect(0, 0, 1440, 900),
     {2880, 1800},
     Rect(1400, 850, 100, 100),
     Rect(2800, 0, 80, 100)},
    {"scale 2, across the left and bottom edges",
     Rect(0, 0, 1440, 900),
     {2880, 1800},
     Rect(-50, -20, 100, 60),
     Rect(0, 1720, 100, 80)},
    {"scale 2, secondary display, across its right and top edges",
     Rect(-1920, 0, 1920, 1080),
     {3840, 2160},
     Rect(-100, 1000, 200, 200),
     Rect(3640, 0, 200, 160)},
    {"scale 1, display above the primary, across its bottom edge",
     Rect(0, 900, 1280, 1024),
     {1280, 1024},
     Rect(100, 850, 50, 100),
     Rect(100, 974, 50, 50)},
    {"selection covering the display",
     Rect(0, 0, 1440, 900),
     {2880, 1800},
     Rect(-10, -10, 2000, 2000),
     Rect(0, 0, 2880, 1800)},
    {"negative size is standardised",
     Rect(0, 0, 1440, 900),
     {1440, 900},
     Rect(30.8, 10, -20.2, -10),
     Rect(10, 890, 21, 10)},
    {"capture at another resolution than the scale",
     Rect(0, 0, 1440, 900),
     {720, 450},
     Rect(101, 101, 10, 10),
     Rect(50, 394, 5, 5)},
    {"cut never leaves the image", Rect(0, 0, 7, 7), {29, 29}, Rect(0, 0, 7, 7), Rect(0, 0, 29, 29)},
    {"entirely outside", Rect(0, 0, 1440, 900), {1440, 900}, Rect(1500, 0, 100, 100), Rect::zero()},
    {"touching the edge only", Rect(0, 0, 1440, 900), {1440, 900}, Rect(1440, 0, 100, 100), Rect::zero()},
    {"overlap under a point wide",
     Rect(0, 0, 1440, 900),
     {1440, 900},
     Rect(1439.5, 0, 100, 100),
     Rect::zero()},
    {"overlap under a point high",
     Rect(0, 0, 1440, 900),
     {1440, 900},
     Rect(0, 899.5, 100, 100),
     Rect::zero()},
    {"exactly one point overlap",
     Rect(0, 0, 1440, 900),
     {2880, 1800},
     Rect(1439, 899, 10, 10),
     Rect(2878, 0, 2, 2)},
    {"a point smaller than a pixel still gives a pixel",
     Rect(0, 0, 1440, 900),
     {360, 225},
     Rect(0, 0, 1, 1),
     Rect(0, 224, 1, 1)},
    {"image without width", Rect(0, 0, 1440, 900), {0, 900}, Rect(0, 0, 100, 100), Rect::zero()},
    {"image without height", Rect(0, 0, 1440, 900), {1440, 0}, Rect(0, 0, 100, 100), Rect::zero()},
    {"display without width", Rect(0, 0, 0, 900), {1440, 900}, Rect(0, 0, 100, 100), Rect::zero()},
    {"display without height", Rect(0, 0, 1440, 0), {1440, 900}, Rect(0, 0, 100, 100), Rect::zero()},
    {"selection not a number",
     Rect(0, 0, 1440, 900),
     {1440, 900},
     Rect(std::numeric_limits<double>::quiet_NaN(), 0, 100, 100),
     Rect::zero()},
};

TEST(SnipGeometryTest, PixelCropRect) {
    for (const auto& c : kCropCases) {
        // Names the row in a failure message, since the rows share one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SnipGeometry::pixelCropRect(c.selection, display(c.frame), c.image), c.expected);
    }
}

// The same selection and image must give the same cut whether the display reports 1 or 2, because
// 2880 pixels over 1440 points already means 2.
TEST(SnipGeometryTest, PixelCropRectTakesTheScaleFromTheImageNotTheDisplay) {
    const Rect sel(100.25, 200.5, 50, 30);
    const Rect frame(0, 0, 1440, 900);
    EXPECT_EQ(SnipGeometry::pixelCropRect(sel, display(frame, 1), {2880, 1800}), Rect(200, 1339, 100, 60));
    EXPECT_EQ(SnipGeometry::pixelCropRect(sel, display(frame, 2), {2880, 1800}), Rect(200, 1339, 100, 60));
}

// Each pixel carries its own coordinates, so a cut shows where it came from.
QImage coordinateImage(int width, int height) {
    // A new QImage of this kind starts with undefined pixels, so the loops write each one. Red and
    // green hold x and y modulo 256, blue holds the multiples of 256: pixel (760, 10) gets red
    // 248, green 10 and blue 2 * 16 + 0 = 32. Colours stay unique up to 4096 pixels a side.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
    return image;
}

// Compares the cut pixel by pixel with the source at the expected offset, so a shift by one pixel
// or any blending shows up.
TEST(SnipGeometryTest, CropCopiesThePixelsOfTheCutWithoutResampling) {
    struct Case {
        const char* name;
        Rect frame;
        int imageWidth, imageHeight;
        Rect selection;
        Rect pixels;
    };
    // In the left and bottom case the selection spans x from -420.5 to -380.25 and is clipped at
    // -400, which leaves 19.75 points, or 39.5 pixels, ceiled to 40. Its top edge at 20.5 lies
    // 279.5 points below the display's top, hence row 559.
    const Case cases[] = {
        {"scale 1, across the right and top edges", Rect(0, 0, 400, 300), 400, 300, Rect(380, 280, 50, 50),
         Rect(380, 0, 20, 20)},
        {"scale 2, across the right and top edges", Rect(0, 0, 400, 300), 800, 600, Rect(380, 280, 50, 50),
         Rect(760, 0, 40, 40)},
        {"scale 2, across the left and bottom edges", Rect(-400, 0, 400, 300), 800, 600,
         Rect(-420.5, -10, 40.25, 30.5), Rect(0, 559, 40, 41)},
        {"scale 2, inside", Rect(0, 0, 400, 300), 800, 600, Rect(100.25, 200.5, 50, 30),
         Rect(200, 139, 100, 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage source = coordinateImage(c.imageWidth, c.imageHeight);
        const auto cut = SnipGeometry::crop(source, c.selection, display(c.frame));
        ASSERT_TRUE(cut.has_value());
        // The size has to match before the loops run, as they take their bounds from the cut and
        // read the source at an offset.
        ASSERT_EQ(cut->width(), int(c.pixels.width()));
        ASSERT_EQ(cut->height(), int(c.pixels.height()));
        const int x0 = int(c.pixels.minX());
        const int y0 = int(c.pixels.minY());
        // Stops at the first difference and reports once, instead of once for each of up to 6000
        // pixels.
        bool same = true;
        for (int y = 0; y < cut->height() && same; ++y)
            for (int x = 0; x < cut->width() && same; ++x)
                same = cut->pixel(x, y) == source.pixel(x0 + x, y0 + y);
        EXPECT_TRUE(same);
    }
}

// The capture is held by pointer so that it can be destroyed while a cut is still in use.
TEST(SnipGeometryTest, CropOwnsJustItsPixelsAndNeverTheCapture) {
    auto source = std::make_unique<QImage>(coordinateImage(400, 300));
    source->setDevicePixelRatio(2);
    // A deep copy. A plain assignment would share the buffer, and a stray write through the cut
    // could then change both sides of the comparison.
    const QImage before = source->copy();
    auto cut = SnipGeometry::crop(*source, Rect(10, 20, 100, 50), display(Rect(0, 0, 400, 300)));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->devicePixelRatio(), 2);
    EXPECT_EQ(cut->format(), source->format());
    // At four bytes a pixel a row of the cut takes 400 bytes, while a row of the capture takes
    // 1600. It also shows that the device pixel ratio of 2 does not enlarge the cut.
    EXPECT_EQ(cut->bytesPerLine(), 100 * 4) << "rows of the cut only, not of the capture";
    const uchar* first = source->constBits();
    const uchar* last = first + source->sizeInBytes();
    EXPECT_TRUE(cut->constBits() < first || cut->constBits() >= last) << "a view into the capture";

    // Taken before the fill, as it is the reference for the second cut below.
    const QImage copyOfCut = cut->copy();
    cut->fill(Qt::red);
    EXPECT_EQ(*source, before) << "writing to the cut must not change the capture";

    auto second = SnipGeometry::crop(*source, Rect(10, 20, 100, 50), display(Rect(0, 0, 400, 300)));
    // The capture's buffer reused for the next grab leaves the cut alone.
    source->fill(Qt::blue);
    // Frees the capture before the comparison, so the second cut can only match from memory of its
    // own.
    source.reset();
    EXPECT_EQ(*second, copyOfCut) << "the cut outlives the capture it came from";
}

TEST(SnipGeometryTest, CropCopiesFormatsItCannotShare) {
    for (const auto format : {QImage::Format_RGB888, QImage::Format_Indexed8, QImage::Format_Grayscale8}) {
        SCOPED_TRACE(int(format));
        const QImage source = coordinateImage(40, 30).convertToFormat(format);
        const auto cut = SnipGeometry::crop(source, Rect(3, 4, 10, 5), display(Rect(0, 0, 40, 30)));
        ASSERT_TRUE(cut.has_value());
        // The selection's top edge is at 4 + 5 = 9 points, so the cut starts at row 30 - 9 = 21.
        EXPECT_EQ(*cut, source.copy(3, 21, 10, 5));
    }
}

// Covers the four ways to end without a cut; crop then returns an empty optional, not a null
// image.
TEST(SnipGeometryTest, CropGivesNoImageWhenThereIsNothingToCut) {
    const QImage image = coordinateImage(400, 300);
    const DisplayGeometry d = display(Rect(0, 0, 400, 300));
    EXPECT_FALSE(SnipGeometry::crop(image, Rect(500, 0, 50, 50), d).has_value()) << "outside";
    EXPECT_FALSE(SnipGeometry::crop(image, Rect(399.5, 0, 50, 50), d).has_value()) << "under a point";
    EXPECT_FALSE(SnipGeometry::crop(QImage(), Rect(0, 0, 50, 50), d).has_value()) << "no image";
    EXPECT_FALSE(SnipGeometry::crop(image, Rect(0, 0, 50, 50), display(Rect(0, 0, 0, 300))).has_value())
        << "empty display";
}

TEST(SnipGeometryTest, FitScale) {
    // The margin comes off both sides: (1000 - 40) / 4000 = 0.24 is smaller than 960 / 3000 =
    // 0.32, and the smaller ratio wins.
    EXPECT_DOUBLE_EQ(SnipGeometry::fitScale({4000, 3000}, {1000, 1000}, 20), 0.24);
    // Content without width or height has no ratio, so the answer is 1.
    EXPECT_EQ(SnipGeometry::fitScale({0, 3000}, {1000, 1000}, 20), 1);
    EXPECT_EQ(SnipGeometry::fitScale({4000, 0}, {1000, 1000}, 20), 1);
    EXPECT_DOUBLE_EQ(SnipGeometry::fitScale({100, 50}, {1000, 1000}, 0), 10) << "not capped at 1";
    // 30 - 2 * 20 is negative, so the room becomes one point and the scale 1 / 100.
    EXPECT_DOUBLE_EQ(SnipGeometry::fitScale({100, 100}, {30, 500}, 20), 0.01) << "room never below one point";
}

TEST(SnipGeometryTest, ClampScale) {
    EXPECT_EQ(SnipGeometry::clampScale(5, 0.1, 8), 5);
    EXPECT_EQ(SnipGeometry::clampScale(0.01, 0.1, 8), 0.1);
    EXPECT_EQ(SnipGeometry::clampScale(10, 0.1, 8), 8);
    // The minimum is applied first, lifting 5 to 9, and the maximum then brings it down to 8.
    EXPECT_EQ(SnipGeometry::clampScale(5, 9, 8), 8) << "the maximum wins when the limits cross";
}

TEST(SnipGeometryTest, MinimumSelectionSize) { EXPECT_EQ(SnipGeometry::minimumSelectionSize, 12); }

}  // namespace
}  // namespace tolva
