/*
 * Tests the arithmetic that places pins: which resize zone a point hits, where a new pin opens,
 * and how a frame is brought back onto the screens. The functions take plain rectangles, so tables
 * of cases drive them without a display; the cursor test is the one that needs Qt's graphics. Two
 * orientations occur: in resizeZone a small y is the top, while in the frame functions y grows
 * upwards and a small y is the bottom. An empty optional means no zone, or a frame that is to be
 * left alone.
 */
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "common/pin_geometry.h"

namespace tolva {

// Internal linkage: other test files may print rectangles their own way.
static void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << " x " << r.size.height << ")";
}

namespace {

DisplayGeometry display(Rect frame, Rect visible) { return DisplayGeometry{1, frame, visible, 1}; }

// Nothing is reserved for bars here, so the usable area is the whole frame less the 8 pt margin,
// 1424 x 884.
const DisplayGeometry kLaptop = display(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 900));

TEST(PinGeometryTest, ResizeZones) {
    struct Case {
        Point point;
        Rect bounds;
        std::optional<PinResizeZone> zone;
    };
    const Rect b(0, 0, 300, 200);  // band 8
    // On the 300 wide bounds the right band starts at 300 - 8 = 292. On the 12 wide ones the band
    // shrinks to 4, so 4 is left, 4.5 is nothing and 8 = 12 - 4 is right; this keeps a middle part
    // free in a tiny pin. Points outside still hit the nearest edge, and bounds with a zero side
    // have no zones.
    const Case cases[] = {
        {{4, 4}, b, PinResizeZone::topLeft},
        {{150, 4}, b, PinResizeZone::top},
        {{296, 4}, b, PinResizeZone::topRight},
        {{4, 196}, b, PinResizeZone::bottomLeft},
        {{296, 196}, b, PinResizeZone::bottomRight},
        {{150, 196}, b, PinResizeZone::bottom},
        {{8, 100}, b, PinResizeZone::left},     // the band's inner edge counts
        {{292, 100}, b, PinResizeZone::right},  // likewise on the far side
        {{8.01, 100}, b, std::nullopt},
        {{150, 100}, b, std::nullopt},
        {{-5, 100}, b, PinResizeZone::left},  // outside on the left
        {{150, 230}, b, PinResizeZone::bottom},
        {{4, 15}, Rect(0, 0, 12, 30), PinResizeZone::left},  // band 12 / 3 = 4
        {{4.5, 15}, Rect(0, 0, 12, 30), std::nullopt},
        {{8, 15}, Rect(0, 0, 12, 30), PinResizeZone::right},
        {{104, 208}, Rect(100, 200, 300, 200), PinResizeZone::topLeft},  // offset bounds
        {{4, 4}, Rect(0, 0, 0, 200), std::nullopt},
        {{4, 4}, Rect(0, 0, 300, 0), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "point " << c.point.x << ", " << c.point.y << " in "
                                        << testing::PrintToString(c.bounds));
        EXPECT_EQ(PinGeometry::resizeZone(c.point, c.bounds), c.zone);
    }
}

TEST(PinGeometryTest, InitialFrameFitsAndCentres) {
    struct Case {
        const char* name;
        Rect selection;
        Size natural;
        DisplayGeometry display;
        Rect expected;
    };
    // The first selection has its centre at (650, 425), so a 160 x 120 pin starts at (570, 365).
    // The 4000 x 3000 capture is scaled by 884 / 3000 to 1178.67 x 884 and would span x from
    // 130.67 to 1309.33; rounding outwards gives 130 to 1310, a width of 1180. Under the top bar
    // the highest y is 875 - 8 - 120 = 747.
    const Case cases[] = {
        {"small capture grows to the minimum, centred on the selection",
         Rect(600, 400, 100, 50),
         {100, 50},
         kLaptop,
         Rect(570, 365, 160, 120)},
        {"kept inside the visible frame less 8 pt at the bottom left",
         Rect(0, 0, 100, 50),
         {100, 50},
         kLaptop,
         Rect(8, 8, 160, 120)},
        {"and at the top right", Rect(1400, 860, 100, 50), {100, 50}, kLaptop, Rect(1272, 772, 160, 120)},
        {"a capture that fits keeps its size",
         Rect(100, 100, 640, 480),
         {640, 480},
         kLaptop,
         Rect(100, 100, 640, 480)},
        {"a large capture shrinks with its aspect ratio, then made integral",
         Rect(0, 0, 0, 0),
         {4000, 3000},
         kLaptop,
         Rect(130, 8, 1180, 884)},
        {"no selection: centred on the area",
         Rect(0, 0, 0.5, 0.5),
         {300, 200},
         kLaptop,
         Rect(570, 350, 300, 200)},
        {"visible frame below a top bar",
         Rect(600, 860, 100, 50),
         {100, 50},
         display(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875)),
         Rect(570, 747, 160, 120)},
        {"visible frame beside a dock on the left",
         Rect(0, 400, 100, 50),
         {100, 50},
         display(Rect(0, 0, 1440, 900), Rect(64, 0, 1376, 900)),
         Rect(72, 365, 160, 120)},
        {"empty visible frame: the full frame",
         Rect(0, 0, 0, 0),
         {4000, 3000},
         display(Rect(0, 0, 1440, 900), Rect(0, 0, 0, 0)),
         Rect(130, 8, 1180, 884)},
        {"second display below the primary one",
         Rect(100, -500, 100, 50),
         {100, 50},
         display(Rect(0, -1024, 1280, 1024), Rect(0, -1024, 1280, 1024)),
         Rect(70, -535, 160, 120)},
        {"zero natural size counts as 1 x 1",
         Rect(600, 400, 100, 50),
         {0, 0},
         kLaptop,
         Rect(570, 365, 160, 120)},
        {"display smaller than a pin: the pin still gets its minimum",
         Rect(0, 0, 50, 50),
         {300, 300},
         display(Rect(0, 0, 100, 100), Rect(0, 0, 100, 100)),
         Rect(8, 8, 160, 120)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected frames do not depend on the actual size flag in these cases, so both values
        // are tried against the same result.
        for (const bool actualSize : {false, true}) {
            EXPECT_EQ(PinGeometry::initialFrame(c.selection, c.natural, c.display, actualSize, {}, false),
                      c.expected);
        }
    }
}

TEST(PinGeometryTest, InitialFrameCascadesAwayFromOpenPins) {
    struct Case {
        const char* name;
        Rect selection;
        DisplayGeometry display;
        std::vector<Rect> existing;
        Rect expected;
    };
    // Where the selection used below would open with no other pin around, as the previous test
    // shows.
    const Rect first(570, 365, 160, 120);
    std::vector<Rect> chain;  // 70 pins, each 24 pt right of and below the last
    // The pins lie exactly on the path of the cascade, and 70 of them are more than the 64 moves
    // allowed, so the search ends on an occupied place.
    for (int k = 0; k < 70; ++k) chain.push_back(Rect(4920 + 24 * k, 4940 - 24 * k, 160, 120));
    // The tolerance is strict: differences of 0.4 still match, 0.5 does not. At the right limit of
    // 1440 - 8 - 160 = 1272 the next step restarts at x 8, and y cannot go below 8, so the pins
    // continue along the bottom. After 64 moves the last case stands at (6456, 3404).
    const Case cases[] = {
        {"second pin 24 pt right and 24 pt lower",
         Rect(600, 400, 100, 50),
         kLaptop,
         {first},
         Rect(594, 341, 160, 120)},
        {"third pin further",
         Rect(600, 400, 100, 50),
         kLaptop,
         {first, Rect(594, 341, 160, 120)},
         Rect(618, 317, 160, 120)},
        {"an open pin within half a point still counts",
         Rect(600, 400, 100, 50),
         kLaptop,
         {Rect(570.4, 364.6, 160.4, 119.6)},
         Rect(594, 341, 160, 120)},
        {"an open pin half a point away does not",
         Rect(600, 400, 100, 50),
         kLaptop,
         {Rect(570.5, 365, 160, 120)},
         first},
        {"from the bottom-right corner to the bottom-left",
         Rect(1400, 0, 100, 50),
         kLaptop,
         {Rect(1272, 8, 160, 120)},
         Rect(8, 8, 160, 120)},
        {"then along the bottom edge",
         Rect(1400, 0, 100, 50),
         kLaptop,
         {Rect(1272, 8, 160, 120), Rect(8, 8, 160, 120)},
         Rect(32, 8, 160, 120)},
        {"no room to move: the matching frame",
         Rect(0, 0, 10, 10),
         display(Rect(0, 0, 100, 100), Rect(0, 0, 100, 100)),
         {Rect(8, 8, 160, 120)},
         Rect(8, 8, 160, 120)},
        {"at most 64 moves", Rect(4950, 4975, 100, 50),
         display(Rect(0, 0, 10000, 10000), Rect(0, 0, 10000, 10000)), chain,
         Rect(4920 + 24 * 64, 4940 - 24 * 64, 160, 120)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PinGeometry::initialFrame(c.selection, {100, 50}, c.display, false, c.existing, false),
                  c.expected);
    }
}

TEST(PinGeometryTest, TopRightPlacementFillsRows) {
    struct Case {
        const char* name;
        DisplayGeometry display;
        std::vector<Rect> existing;
        Rect expected;
    };
    const DisplayGeometry narrow = display(Rect(0, 0, 400, 900), Rect(0, 0, 400, 900));
    const DisplayGeometry low = display(Rect(0, 0, 400, 200), Rect(0, 0, 400, 200));
    // The first place is x 1440 - 8 - 160 = 1272, y 900 - 8 - 120 = 772. Candidates go left in
    // steps of 24, and 1272 - 7 * 24 = 1104 is the first clear of the open pin. In the narrow
    // display the row is full, and five rows down, at 652, the top edge at 772 just touches the
    // pin. In the low one the rows are 72, 48 and 24, and the last candidate of the lowest is 232
    // - 9 * 24 = 16.
    const Case cases[] = {
        {"first pin 8 pt from the top and right edges", kLaptop, {}, Rect(1272, 772, 160, 120)},
        {"next pin moves left past the first",
         kLaptop,
         {Rect(1272, 772, 160, 120)},
         Rect(1104, 772, 160, 120)},
        {"a pin that only touches is no overlap",
         kLaptop,
         {Rect(1432, 772, 100, 120)},
         Rect(1272, 772, 160, 120)},
        {"a full row: new rows 24 pt lower until one is free",
         narrow,
         {Rect(8, 772, 384, 120)},
         Rect(232, 652, 160, 120)},
        {"past the bottom: the last overlapping candidate",
         low,
         {Rect(8, 8, 384, 184)},
         Rect(16, 24, 160, 120)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            PinGeometry::initialFrame(Rect(600, 400, 100, 50), {100, 50}, c.display, false, c.existing, true),
            c.expected);
    }
}

TEST(PinGeometryTest, FullyOnscreenFrame) {
    struct Case {
        const char* name;
        Rect frame;
        std::vector<Rect> screens;
        std::optional<Rect> expected;
    };
    const Rect a(0, 0, 1440, 900);
    const Rect b(1440, 0, 1280, 1024);
    // A frame from 1400 to 1600 shows 40 pt on the first screen and 160 on the second, so it moves
    // to 1440. From 1340 to 1540 it shows 100 on both, and the tie goes to the screen listed
    // first. The list order also decides for a frame off the screens, which lands in the top-right
    // corner of b at 2720 - 200 = 2520 and 1024 - 200 = 824.
    const Case cases[] = {
        {"inside one screen", Rect(100, 100, 200, 200), {a}, std::nullopt},
        {"no screens", Rect(100, 100, 200, 200), {}, std::nullopt},
        {"over the right edge", Rect(1400, 100, 200, 200), {a}, Rect(1240, 100, 200, 200)},
        {"wider than the screen", Rect(-100, 100, 2000, 200), {a}, Rect(0, 100, 1440, 200)},
        {"taller than the screen", Rect(100, -50, 200, 1000), {a}, Rect(100, 0, 200, 900)},
        {"into the screen that shows most of it",
         Rect(1400, 100, 200, 200),
         {a, b},
         Rect(1440, 100, 200, 200)},
        {"across two screens, not inside either",
         Rect(1340, 100, 200, 200),
         {a, b},
         Rect(1240, 100, 200, 200)},
        {"off every screen: the first", Rect(5000, 5000, 200, 200), {b, a}, Rect(2520, 824, 200, 200)},
        {"fractional values are kept", Rect(1400.5, 100.25, 200, 200), {a}, Rect(1240, 100.25, 200, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PinGeometry::fullyOnscreenFrame(c.frame, c.screens), c.expected);
    }
}

TEST(PinGeometryTest, RescueFrame) {
    struct Case {
        const char* name;
        Rect frame;
        std::vector<Rect> screens;
        std::optional<Rect> expected;
    };
    const Rect a(0, 0, 1440, 900);
    const Rect below(0, -1024, 1280, 1024);
    // At x 1360 exactly 1440 - 1360 = 80 pt are visible, at 1361 one less, and the frame is
    // centred at (1440 - 200) / 2 = 620. A frame smaller than 80 x 60 has to be visible in full:
    // of the 50 wide one 20 pt show, so it moves. On the 1441 wide screen the centred frame runs
    // from 620.5 to 820.5 and is rounded outwards to 620 and 821, hence the width of 201.
    const Case cases[] = {
        {"80 x 60 pt visible is enough", Rect(1360, 840, 200, 200), {a}, std::nullopt},
        {"less than 80 pt wide visible", Rect(1361, 100, 200, 200), {a}, Rect(620, 350, 200, 200)},
        {"less than 60 pt high visible", Rect(100, 841, 200, 200), {a}, Rect(620, 350, 200, 200)},
        {"a small frame needs only its own size", Rect(1400, 100, 40, 30), {a}, std::nullopt},
        {"a small frame partly off", Rect(1420, 0, 50, 40), {a}, Rect(695, 430, 50, 40)},
        {"off every display: centred on the first",
         Rect(5000, 5000, 200, 200),
         {a, below},
         Rect(620, 350, 200, 200)},
        {"onto the display that shows most of it",
         Rect(1250, -1100, 200, 200),
         {a, below},
         Rect(540, -612, 200, 200)},
        {"larger than the display: its size less 16 pt",
         Rect(5000, 5000, 3000, 2000),
         {a},
         Rect(8, 8, 1424, 884)},
        {"made integral", Rect(5000, 0, 200, 200), {Rect(0, 0, 1441, 900)}, Rect(620, 350, 201, 200)},
        {"no screens", Rect(5000, 5000, 200, 200), {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rescued = PinGeometry::rescueFrame(c.frame, c.screens);
        EXPECT_EQ(rescued, c.expected);
        if (rescued) {
            // A rescued frame must pass the visibility test itself, or repeated calls would keep
            // moving the pin.
            EXPECT_EQ(PinGeometry::rescueFrame(*rescued, c.screens), std::nullopt) << "stays rescued";
        }
    }
}

TEST(PinGeometryTest, CornerCursorsAreDrawnAndEdgeCursorsAreTheSystems) {
    EXPECT_EQ(cursorForZone(PinResizeZone::left).shape(), Qt::SizeHorCursor);
    EXPECT_EQ(cursorForZone(PinResizeZone::bottom).shape(), Qt::SizeVerCursor);
    for (const auto zone : {PinResizeZone::topLeft, PinResizeZone::topRight, PinResizeZone::bottomLeft,
                            PinResizeZone::bottomRight}) {
        const QCursor c = cursorForZone(zone);
        EXPECT_EQ(c.shape(), Qt::BitmapCursor);
        // The hot spot is the middle of the 20 x 20 cursor, so the arrow is centred on the point
        // that gets dragged.
        EXPECT_EQ(c.hotSpot(), QPoint(10, 10));
    }
    // The falling arrow runs from the top-left to the bottom-right corner.
    const QImage falling = cursorForZone(PinResizeZone::topLeft).pixmap().toImage();
    const QImage rising = cursorForZone(PinResizeZone::topRight).pixmap().toImage();
    // Takes coordinates on the 20 unit grid and scales them to the pixmap's real size, so the
    // check also holds for a denser pixmap: at 40 pixels wide, 6 becomes 12.
    const auto opaqueAt = [](const QImage& img, double x, double y) {
        return qAlpha(img.pixel(int(x * img.width() / 20), int(y * img.height() / 20))) > 0;
    };
    // The points (6, 6) and (6, 14) lie on opposite diagonals, so together they tell the two
    // arrows apart and catch a swap.
    EXPECT_TRUE(opaqueAt(falling, 6, 6));
    EXPECT_FALSE(opaqueAt(falling, 6, 14));
    EXPECT_TRUE(opaqueAt(rising, 6, 14));
    EXPECT_FALSE(opaqueAt(rising, 6, 6));
    // Opposite corners resize along the same diagonal and share one picture.
    EXPECT_EQ(cursorForZone(PinResizeZone::bottomRight).pixmap().toImage(), falling);
}

}  // namespace
}  // namespace tolva
