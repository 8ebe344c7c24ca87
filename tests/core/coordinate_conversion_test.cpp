/*
 * Checks the vertical flip between two screen coordinate systems whose y axes run in opposite
 * directions. The new y is the primary height minus the old y and the rectangle's height, as in
 * 900 - 0 - 50 = 850, while x and size stay.
 */
#include <gtest/gtest.h>

#include "core/coordinate_conversion.h"

namespace tolva {
namespace {

TEST(CoordinateConversionTest, FlipsAgainstThePrimaryHeightAndBack) {
    struct Case {
        Rect screen;
        double primaryHeight;
        Rect windowList;
    };
    const Case cases[] = {
        {Rect(0, 0, 100, 50), 900, Rect(0, 850, 100, 50)},
        {Rect(-1920, 900, 1920, 1080), 900, Rect(-1920, -1080, 1920, 1080)},  // display above the primary
        {Rect(10.5, -200.25, 30, 40), 1080, Rect(10.5, 1240.25, 30, 40)},     // below the primary
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CoordinateConversion::appKitToAccessibility(c.screen, c.primaryHeight), c.windowList);
        EXPECT_EQ(CoordinateConversion::accessibilityToAppKit(c.windowList, c.primaryHeight), c.screen);
        EXPECT_EQ(CoordinateConversion::appKitToAccessibility(c.windowList, c.primaryHeight), c.screen)
            << "one formula, its own inverse";
    }
}

// The negative size spans 0 to 100 by 0 to 50, hence the result for Rect(0, 0, 100, 50).
TEST(CoordinateConversionTest, ResultIsStandardised) {
    EXPECT_EQ(CoordinateConversion::appKitToAccessibility(Rect(100, 50, -100, -50), 900),
              Rect(0, 850, 100, 50));
}

}  // namespace
}  // namespace tolva
