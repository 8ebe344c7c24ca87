/*
 * Checks how displays are ordered, how a rectangle is assigned to one, how an index steps round
 * the list and how a window frame is carried to another display. Coordinates have y growing
 * upwards, so a higher minY means nearer the top. Index results are positions in the list passed
 * in, not display ids, and an empty list gives no index.
 */
#include <gtest/gtest.h>

#include "core/display_navigator.h"

namespace tolva {
namespace {

// Uses the frame as the visible frame too, for tests where the difference plays no part.
DisplayGeometry display(std::uint32_t id, Rect frame) { return DisplayGeometry{id, frame, frame, 1}; }
DisplayGeometry display(std::uint32_t id, Rect frame, Rect visible) {
    return DisplayGeometry{id, frame, visible, 1};
}

std::vector<std::uint32_t> ids(const std::vector<DisplayGeometry>& displays) {
    std::vector<std::uint32_t> out;
    for (const auto& d : displays) out.push_back(d.id);
    return out;
}

// Orders by left edge ascending, then by minY descending. Displays 2, 5, 1 and 6 share x = 0 with
// minY 900, 900, 0 and -1080, which is their order in the result; the tie between 2 and 5 needs a
// stable sort.
TEST(DisplayNavigatorTest, SortsLeftToRightThenTopToBottom) {
    const std::vector<DisplayGeometry> input = {
        display(1, Rect(0, 0, 1440, 900)),          // primary
        display(2, Rect(0, 900, 1280, 1024)),       // above the primary, same left edge
        display(3, Rect(-1920, -500, 1920, 4000)),  // further left, however tall
        display(4, Rect(1440, 0, 800, 600)),
        display(5, Rect(0, 900, 1000, 10)),      // same left edge and minY as 2: keeps its order
        display(6, Rect(0, -1080, 1920, 1080)),  // below the primary
    };
    EXPECT_EQ(ids(DisplayNavigator::sorted(input)), (std::vector<std::uint32_t>{3, 2, 5, 1, 6, 4}));
    EXPECT_TRUE(DisplayNavigator::sorted({}).empty());
}

// In the first row the midpoint is (1000, 500), which the second display holds because a left edge
// is inside and a right edge is not; the overlaps are 400,000 and 80,000. With the midpoint in
// neither, overlap decides: 25,000 against 95,000 in the fourth row, 21,000 against 19,000 in the
// fifth. With no overlap at all the first display is taken.
TEST(DisplayNavigatorTest, IndexPrefersTheDisplayHoldingTheMidpoint) {
    const std::vector<DisplayGeometry> displays = {display(1, Rect(0, 0, 1000, 1000)),
                                                   display(2, Rect(1000, 400, 1000, 200))};
    struct Case {
        const char* name;
        Rect rect;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"midpoint in the second despite five times the overlap with the first", Rect(600, 0, 800, 1000), 1},
        {"midpoint in the first", Rect(100, 100, 200, 200), 0},
        {"midpoint on the far edge belongs to the neighbour", Rect(900, 450, 200, 100), 1},
        {"midpoint in neither: largest overlap wins", Rect(950, 500, 1000, 600), 1},
        {"midpoint in neither: largest overlap wins, first display", Rect(950, 580, 1000, 500), 0},
        {"touches no display", Rect(5000, 5000, 10, 10), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayNavigator::index(c.rect, displays), c.expected);
    }
    EXPECT_EQ(DisplayNavigator::index(Rect(0, 0, 10, 10), {}), std::nullopt);
}

TEST(DisplayNavigatorTest, IndexOnEqualOverlapTakesTheEarlierDisplay) {
    const std::vector<DisplayGeometry> displays = {display(1, Rect(0, 0, 100, 100)),
                                                   display(2, Rect(200, 0, 100, 100))};
    // Midpoint (150, 50) lies between them; each shares 50 × 100.
    EXPECT_EQ(DisplayNavigator::index(Rect(50, 0, 200, 100), displays), 0);
}

// The step is one place whatever the size of the direction: negative goes back, zero and positive
// go forward. The result is wrapped into 0 to count - 1 even for a start outside it: 7 + 1 = 8
// gives 2 of 3, and -4 - 1 = -5 gives 1. A count of zero or less gives 0.
TEST(DisplayNavigatorTest, NextIndexWraps) {
    struct Case {
        int from, count, direction, expected;
    };
    const Case cases[] = {
        {0, 3, -1, 2}, {2, 3, 0, 0},  {2, 3, 1, 0},  {1, 3, -5, 0}, {0, 3, 7, 1},
        {0, 0, 1, 0},  {5, 0, -1, 0}, {1, -2, 1, 0}, {7, 3, 1, 2},  {-4, 3, -1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayNavigator::nextIndex(c.from, c.count, c.direction), c.expected)
            << c.from << " " << c.count << " " << c.direction;
    }
}

// The origin keeps its fraction of the visible frame and the size stays: 250 of 1000 is a quarter,
// so x = 1000 + 2000 / 4 = 1500, and y = 100 + 1500 / 4 = 475. Clamping comes afterwards: x = 900
// maps to 2800, but a width of 300 must end by 3000, so it becomes 2700. An empty source has no
// fraction to take, hence the fallback to the target's visible frame.
TEST(DisplayNavigatorTest, MoveKeepsTheRelativePosition) {
    const DisplayGeometry left = display(1, Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 800));
    const DisplayGeometry right = display(2, Rect(1000, 0, 2000, 1600), Rect(1000, 100, 2000, 1500));
    struct Case {
        const char* name;
        Rect frame;
        DisplayGeometry from, to;
        Rect expected;
    };
    const Case cases[] = {
        {"proportional corner", Rect(250, 200, 300, 200), left, right, Rect(1500, 475, 300, 200)},
        {"rounds halves away from zero", Rect(100.25, 0, 300.5, 200.5), left, right,
         Rect(1201, 100, 301, 201)},
        {"clamped inside the target", Rect(900, 700, 300, 200), left, right, Rect(2700, 1400, 300, 200)},
        {"larger than the target: shrunk to it at its origin", Rect(-50, -50, 3000, 3000), left, right,
         Rect(1000, 100, 2000, 1500)},
        {"back to a smaller display", Rect(2000, 850, 500, 500), right, left, Rect(500, 300, 500, 500)},
        {"source with an empty visible frame gives the target's visible frame", Rect(10, 10, 100, 100),
         display(3, Rect(0, 0, 1000, 800), Rect(0, 0, 0, 800)), right, Rect(1000, 100, 2000, 1500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayNavigator::move(c.frame, c.from, c.to), c.expected);
    }
}

}  // namespace
}  // namespace tolva
