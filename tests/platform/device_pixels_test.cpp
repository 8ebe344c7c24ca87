#include <gtest/gtest.h>

#include "platform/device_pixels.h"

namespace tolva {
namespace {

// Two monitors side by side, 1600 x 900 and 1280 x 1024 device pixels, as
// Qt lays them out at the scale of each case: a screen keeps its corner and
// divides its size.
DevicePixels sideBySide(double factorA, double factorB) {
    return DevicePixels(
        {{QRect(0, 0, 1600, 900), QRect(0, 0, int(1600 / factorA), int(900 / factorA))},
         {QRect(1600, 0, 1280, 1024), QRect(1600, 0, int(1280 / factorB), int(1024 / factorB))}});
}

TEST(DevicePixelsTest, WindowFramesBecomeQtDesktopUnitsOnTheirScreen) {
    struct Case {
        const char* name;
        DevicePixels pixels;
        QRect native;
        QRectF desktop;
    };
    const Case cases[] = {
        {"scale 1: unchanged", sideBySide(1, 1), QRect(400, 300, 400, 321), QRectF(400, 300, 400, 321)},
        {"scale 2 on the first screen", sideBySide(2, 2), QRect(400, 300, 400, 321),
         QRectF(200, 150, 200, 160.5)},
        {"scale 2 on the second: its corner stays", sideBySide(2, 2), QRect(1700, 100, 200, 100),
         QRectF(1650, 50, 100, 50)},
        {"each screen its own factor", sideBySide(1, 2), QRect(1700, 100, 200, 100),
         QRectF(1650, 50, 100, 50)},
        {"centre off every screen: the one it overlaps most", sideBySide(2, 2), QRect(1550, -400, 200, 500),
         QRectF(1575, -200, 100, 250)},
        {"no screens: unchanged", DevicePixels(), QRect(5, 6, 7, 8), QRectF(5, 6, 7, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.pixels.toDesktop(c.native), c.desktop);
    }
}

}  // namespace
}  // namespace tolva
