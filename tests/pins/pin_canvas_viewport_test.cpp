/*
 * Checks how an image is scaled and placed in a pin's view, with plain numbers and no window. A
 * viewport gets the image's size when it is built and the view's through setBounds(). From then on
 * it is either in fit mode or at a custom scale, and zooming, panning and reclamp() keep the
 * origin within the same limits. Rects are in view coordinates, so an origin is negative where the
 * image runs past the left or top edge.
 */
#include <optional>

#include <gtest/gtest.h>

#include "pins/pin_canvas_viewport.h"

namespace tolva {
namespace {

PinCanvasViewport viewport(Size natural, Size view) {
    PinCanvasViewport v(natural);
    v.setBounds(Rect(0, 0, view.width, view.height));
    return v;
}

TEST(PinCanvasViewportTest, FitScaleAndItsLimits) {
    struct Case {
        const char* name;
        Size natural, view;
        double scale;
        Rect imageRect;
    };
    // The fit scale is the smaller of the two side ratios, held to 0.05...20, and the result is
    // centred. 400 x 100 in 200 x 200 gives min(0.5, 2) = 0.5, so 200 x 50 with (200 - 50) / 2 =
    // 75 above it. In the last case 1 x 1 counts for the scale alone: centring still uses 0, hence
    // (0 - 5) / 2 = -2.5.
    const Case cases[] = {
        {"view of the image's size", {400, 300}, {400, 300}, 1, Rect(0, 0, 400, 300)},
        {"wide image in a square view, centred", {400, 100}, {200, 200}, 0.5, Rect(0, 75, 200, 50)},
        {"small image grows to fill", {40, 30}, {400, 300}, 10, Rect(0, 0, 400, 300)},
        {"no more than 20", {10, 10}, {400, 300}, 20, Rect(100, 50, 200, 200)},
        {"no less than 0.05", {10000, 10000}, {100, 100}, 0.05, Rect(-200, -200, 500, 500)},
        {"an empty view counts as 1 x 1", {100, 100}, {0, 0}, 0.05, Rect(-2.5, -2.5, 5, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PinCanvasViewport v = viewport(c.natural, c.view);
        EXPECT_DOUBLE_EQ(v.scale(), c.scale);
        EXPECT_EQ(v.currentImageRect(), c.imageRect);
    }
}

TEST(PinCanvasViewportTest, CustomScaleIsAlwaysWithinTheLimits) {
    struct Case {
        double from, factor, expected;
    };
    const Case cases[] = {
        {20, 1.25, 20}, {0.05, 1 / 1.25, 0.05}, {1, 25, 20}, {1, 0.001, 0.05}, {1, 1.25, 1.25}, {2, 0.5, 1},
    };
    for (const auto& c : cases) {
        PinCanvasViewport v = viewport({400, 300}, {400, 300});
        ASSERT_TRUE(v.setCustomScale(c.from, std::nullopt));
        // The factor applies to the scale already in force: 20 x 1.25 = 25 comes back as 20, and
        // 0.05 / 1.25 = 0.04 as 0.05.
        ASSERT_TRUE(v.setCustomScale(v.scale() * c.factor, std::nullopt));
        EXPECT_DOUBLE_EQ(v.zoomMode().scale, c.expected) << c.from << " x " << c.factor;
        EXPECT_DOUBLE_EQ(v.scale(), c.expected);
    }
}

TEST(PinCanvasViewportTest, ZoomKeepsTheImagePointUnderTheAnchor) {
    PinCanvasViewport v = viewport({400, 300}, {400, 300});
    // The image point under (100, 75) is a quarter in on both axes.
    ASSERT_TRUE(v.setCustomScale(2, Point{100, 75}));
    EXPECT_EQ(v.currentImageRect(), Rect(-100, -75, 800, 600));
    ASSERT_TRUE(v.setCustomScale(4, Point{100, 75}));
    EXPECT_EQ(v.currentImageRect(), Rect(-300, -225, 1600, 1200));
    // Without an anchor: the centre of the view.
    ASSERT_TRUE(v.setCustomScale(8, std::nullopt));
    const Rect r = v.currentImageRect();
    const Point centreBefore{(200 + 300) / 1600.0, (150 + 225) / 1200.0};
    EXPECT_DOUBLE_EQ((200 - r.minX()) / r.width(), centreBefore.x);
    EXPECT_DOUBLE_EQ((150 - r.minY()) / r.height(), centreBefore.y);
    // Where keeping the point would leave a gap, the clamp wins.
    ASSERT_TRUE(v.setCustomScale(2, Point{100, 75}));
    // At scale 2 the origin is (-125, -93.75), so (390, 290) shows image point (257.5, 191.875).
    // Keeping it there at 1.1 would need the origin (106.75, 78.9375), which leaves bare view on
    // the left and at the top.
    ASSERT_TRUE(v.setCustomScale(1.1, Point{390, 290}));
    EXPECT_EQ(v.currentImageRect().origin, (Point{0, 0}));
}

TEST(PinCanvasViewportTest, PanStaysWithinTheImage) {
    struct Case {
        const char* name;
        Size natural, view;
        double scale;
        Point pan;
        Point origin;
    };
    // An axis where the image is smaller than the view is centred and ignores the pan. On a larger
    // one the origin runs from view minus image up to 0: 100 x 400 in 300 x 300 gives x = 100 and
    // y within -100...0.
    const Case cases[] = {
        {"narrow and tall: centred across, pans down to the bottom edge",
         {100, 400},
         {300, 300},
         1,
         {-500, -50},
         {100, -50}},
        {"and no further than the bottom edge", {100, 400}, {300, 300}, 1, {0, -500}, {100, -100}},
        {"nor past the top", {100, 400}, {300, 300}, 1, {500, 500}, {100, 0}},
        {"larger on both axes", {400, 300}, {200, 200}, 1, {-150, -60}, {-150, -60}},
        {"image that fits does not move", {100, 100}, {300, 300}, 1, {-40, 40}, {100, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PinCanvasViewport v = viewport(c.natural, c.view);
        ASSERT_TRUE(v.setCustomScale(c.scale, Point{0, 0}));
        v.panBy(c.pan.x, c.pan.y);
        EXPECT_EQ(v.currentImageRect().origin, c.origin);
    }
}

TEST(PinCanvasViewportTest, ResizeKeepsACustomScaleAndReclampsTheOrigin) {
    PinCanvasViewport v = viewport({400, 300}, {200, 200});
    ASSERT_TRUE(v.setCustomScale(1, Point{0, 0}));
    v.panBy(-200, -100);
    EXPECT_EQ(v.imageOrigin(), (Point{-200, -100}));
    // The lowest origin moves with the view: it was 200 - 400 = -200 across and is now 300 - 400 =
    // -100, so the old origin would leave a gap on the right.
    v.setBounds(Rect(0, 0, 300, 250));
    v.reclamp();
    EXPECT_DOUBLE_EQ(v.scale(), 1);
    EXPECT_EQ(v.imageOrigin(), (Point{-100, -50}));
    v.setFit();
    EXPECT_DOUBLE_EQ(v.scale(), 0.75);
    EXPECT_EQ(v.imageOrigin(), (Point{-100, -50})) << "fit leaves the stored origin alone";
}

TEST(PinCanvasViewportTest, LargerThanTheViewBeyondHalfAPoint) {
    struct Case {
        Size natural;
        bool larger;
    };
    const Case cases[] = {
        {{300.5, 200}, false}, {{300.6, 200}, true}, {{300, 200.6}, true}, {{10, 10}, false}};
    for (const auto& c : cases) {
        PinCanvasViewport v = viewport(c.natural, {300, 200});
        ASSERT_TRUE(v.setCustomScale(1, std::nullopt));
        EXPECT_EQ(v.isImageLargerThanView(), c.larger) << c.natural.width << " x " << c.natural.height;
    }
}

}  // namespace
}  // namespace tolva
