/*
 * Checks the wheel's arithmetic: its radius, where items sit, which item a direction selects, and
 * how a stored setting switches the wheel on or off. In these coordinates y grows upwards, and
 * items run clockwise from the top in equal steps, so 16 items lie 22.5 degrees apart.
 */
#include <cmath>

#include <gtest/gtest.h>
#include <QVariant>

#include "radial/radial_geometry.h"
#include "common/radial_menu_preference.h"

namespace tolva {
namespace {

TEST(RadialGeometryTest, TheRadiusFollowsTheSmallerSideOfTheVisibleFrameWithinItsBounds) {
    struct Case {
        double width, height, radius;
    };
    // These values fit half the smaller side less 60, held between 160 and 235: 500 gives 250 - 60
    // = 190, 590 just reaches 235, and 400 would give 140 but is raised to 160.
    for (const Case& c : {Case{1440, 875, 235}, Case{800, 500, 190}, Case{600, 400, 160},
                          Case{590, 2000, 235}, Case{2000, 440, 160}, Case{500, 500, 190}, Case{0, 0, 160}}) {
        EXPECT_DOUBLE_EQ(RadialGeometry::radius(Rect(30, 40, c.width, c.height)), c.radius)
            << c.width << " x " << c.height;
    }
}

TEST(RadialGeometryTest, ItemsStartAtTwelveOClockAndRunClockwise) {
    const Point center{500, 400};
    struct Case {
        int index;
        double x, y;
    };
    for (const Case& c : {Case{0, 500, 600}, Case{4, 700, 400}, Case{8, 500, 200}, Case{12, 300, 400}}) {
        const Point p = RadialGeometry::itemCenter(center, 200, c.index, 16);
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.index;
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.index;
    }
    // Item 2 of 16 lies 45 degrees clockwise from the top: up and to the right.
    const Point two = RadialGeometry::itemCenter(center, 200, 2, 16);
    EXPECT_NEAR(two.x - 500, 200 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(two.y - 400, 200 / std::sqrt(2.0), 1e-9);
    // No items count as one.
    EXPECT_DOUBLE_EQ(RadialGeometry::itemAngle(0, 0), 90);
}

TEST(RadialGeometryTest, ThePointersDirectionSelectsTheNearestItemOutsideTheDeadZone) {
    struct Case {
        double dx, dy;
        std::optional<int> index;
    };
    // The dead zone ends at 0.55 of the radius, here 235 * 0.55 = 129.25, and a pointer exactly on
    // that border already selects.
    for (const Case& c : {Case{0, 200, 0}, Case{200, 0, 4}, Case{0, -200, 8}, Case{-200, 0, 12},
                          Case{-150, 150, 14}, Case{150, 150, 2}, Case{-200, -0.0001, 12},
                          Case{10, 10, std::nullopt}, Case{0, 129.2, std::nullopt}, Case{0, 129.25, 0}}) {
        EXPECT_EQ(RadialGeometry::selection(c.dx, c.dy, 235, 16), c.index) << c.dx << ", " << c.dy;
    }
    // With radius 160 the dead zone ends at 88.
    EXPECT_EQ(RadialGeometry::selection(87.9, 0, 160, 16), std::nullopt);
    EXPECT_EQ(RadialGeometry::selection(88, 0, 160, 16), 4);
    // With no items there is nothing to select, however far out the pointer is.
    EXPECT_EQ(RadialGeometry::selection(0, 300, 160, 0), std::nullopt);
}

TEST(RadialGeometryTest, ASectorBorderGoesToTheItemFartherFromTwelveOClock) {
    // Halves round away from zero and the result wraps: -0.5 becomes -1 and so 15, while 15.6
    // becomes 16 and so 0.
    EXPECT_EQ(RadialGeometry::indexForSector(0.5, 16), 1);
    EXPECT_EQ(RadialGeometry::indexForSector(-0.5, 16), 15);
    EXPECT_EQ(RadialGeometry::indexForSector(3.5, 16), 4);
    EXPECT_EQ(RadialGeometry::indexForSector(15.6, 16), 0);
    EXPECT_EQ(RadialGeometry::indexForSector(-0.49, 16), 0);
}

TEST(RadialMenuPreferenceTest, OnlyAStoredFalseTurnsTheWheelOff) {
    struct Case {
        QVariant stored;
        bool enabled;
    };
    // QVariant::toBool() would also read a missing value, "0" and 0 as false, yet here they leave
    // the wheel on.
    for (const Case& c :
         {Case{QVariant(), true}, Case{QVariant(true), true}, Case{QVariant(false), false},
          Case{QVariant(QStringLiteral("false")), false}, Case{QVariant(QStringLiteral("true")), true},
          Case{QVariant(QStringLiteral("no")), true}, Case{QVariant(QStringLiteral("0")), true},
          Case{QVariant(0), true}}) {
        EXPECT_EQ(RadialMenuPreference::isEnabled(c.stored), c.enabled) << c.stored.toString().toStdString();
    }
}

}  // namespace
}  // namespace tolva
