#include <gtest/gtest.h>

#include "platform/screen_space.h"

namespace tolva {
namespace {

struct Layout {
    const char* name;
    std::vector<ScreenSpace::Monitor> monitors;
    QRect expectedPrimary;
};

TEST(ScreenSpaceTest, ChoosesThePrimaryMonitor) {
    const QRect a(0, 0, 1600, 900), b(1600, 0, 1280, 1024), c(-1280, 0, 1280, 1024);
    const Layout layouts[] = {
        {"marked primary wins", {{a, false}, {b, true}}, b},
        {"else the one at the origin", {{b, false}, {a, false}}, a},
        {"else the first", {{b, false}, {c, false}}, b},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(ScreenSpace::fromMonitors(l.monitors).primaryGeometry(), l.expectedPrimary);
    }
    EXPECT_EQ(ScreenSpace::fromMonitors({}).primaryGeometry(), QRect());
}

struct ConversionCase {
    const char* name;
    QRect primary;
    QRectF qt;
    Rect model;
};

TEST(ScreenSpaceTest, ConvertsRectanglesBothWays) {
    const ConversionCase cases[] = {
        // Primary at the origin: a window at the top-left corner.
        {"primary left", QRect(0, 0, 1600, 900), QRectF(0, 0, 100, 50), Rect(0, 850, 100, 50)},
        // Second monitor to the right, taller than the primary: its bottom is below y = 0.
        {"primary left, rect on B", QRect(0, 0, 1600, 900), QRectF(1600, 0, 1280, 1024), Rect(1600, -124, 1280, 1024)},
        // Primary on the right: x is measured from its left edge.
        {"primary right", QRect(1280, 0, 1600, 900), QRectF(0, 0, 1280, 1024), Rect(-1280, -124, 1280, 1024)},
        // Primary below: monitors above it have y above its height.
        {"primary below", QRect(0, 1024, 1600, 900), QRectF(0, 0, 1280, 1024), Rect(0, 900, 1280, 1024)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenSpace space(c.primary);
        EXPECT_EQ(space.toModel(c.qt), c.model);
        EXPECT_EQ(space.toQt(c.model), c.qt);
    }
}

TEST(ScreenSpaceTest, PointerPixelsConvertAtTheirCentres) {
    const ScreenSpace space(QRect(0, 0, 1600, 900));
    const Point top = space.pixelToModel(QPoint(0, 0));
    EXPECT_DOUBLE_EQ(top.x, 0.5);
    EXPECT_DOUBLE_EQ(top.y, 899.5);
    const Point bottom = space.pixelToModel(QPoint(1599, 899));
    EXPECT_DOUBLE_EQ(bottom.y, 0.5);
    EXPECT_TRUE(Rect(0, 0, 1600, 900).contains(bottom));
}

TEST(ScreenSpaceTest, AlignedRectanglesRoundOutward) {
    const ScreenSpace space(QRect(0, 0, 100, 100));
    EXPECT_EQ(space.toQtAligned(Rect(10.5, 20.25, 5, 5)), QRect(10, 74, 6, 6));
}

}  // namespace
}  // namespace tolva
