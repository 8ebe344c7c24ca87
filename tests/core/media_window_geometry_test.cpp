/*
 * Runs MediaWindowGeometry::videoFrame over a table of bounds and aspect ratios and compares the
 * whole returned Rect, origin and size, with the expected one. The rows cover bounds taller and
 * wider than the ratio, shifted origins and input that comes back unchanged.
 */
#include <limits>

#include <gtest/gtest.h>

#include "core/media_window_geometry.h"

namespace tolva {
namespace {

TEST(MediaWindowGeometryTest, VideoFrameFitsTheRatioAgainstTheEdgeOfGreaterY) {
    constexpr double kWide = 16.0 / 9.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Rect bounds;
        double aspect;
        Rect frame;
    };
    // Bounds too tall: 800 / (16/9) = 450 and y = 600 - 450 = 150, so the spare height stays at
    // smaller y. Bounds too wide: 400 * 16/9 = 711.1 becomes 711 and x = (1000 - 711) / 2 = 144.5
    // becomes 144, so the spare width is split.
    const Case cases[] = {
        {Rect(0, 0, 800, 600), kWide, Rect(0, 150, 800, 450)},
        {Rect(0, 0, 1000, 400), kWide, Rect(144, 0, 711, 400)},
        {Rect(10, 20, 800, 600), kWide, Rect(10, 170, 800, 450)},
        {Rect(100, 50, 1000, 400), kWide, Rect(244, 50, 711, 400)},
        {Rect(0, 0, 1600, 900), kWide, Rect(0, 0, 1600, 900)},  // exact fit
        {Rect(0, 0, 801, 600), kWide, Rect(0, 150, 801, 450)},  // 450.56 floored
        {Rect(-500, -300, 640, 480), 4.0 / 3.0, Rect(-500, -300, 640, 480)},
        {Rect(800, 600, -800, -600), kWide, Rect(0, 150, 800, 450)},  // measured standardised
        // Unchanged: no area, or a ratio that is not positive.
        {Rect(0, 0, 0, 600), kWide, Rect(0, 0, 0, 600)},
        {Rect(0, 0, 800, 0), kWide, Rect(0, 0, 800, 0)},
        {Rect(0, 0, 800, 600), 0, Rect(0, 0, 800, 600)},
        {Rect(0, 0, 800, 600), -1, Rect(0, 0, 800, 600)},
        {Rect(0, 0, 800, 600), nan, Rect(0, 0, 800, 600)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MediaWindowGeometry::videoFrame(c.bounds, c.aspect), c.frame)
            << c.bounds.origin.x << "," << c.bounds.origin.y << " " << c.bounds.size.width << "x"
            << c.bounds.size.height << " @" << c.aspect;
    }
}

}  // namespace
}  // namespace tolva
