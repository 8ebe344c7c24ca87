/*
 * Checks a type of nine placement slots against a fixed table of raw values, titles and grid
 * cells, then by lookup from text, from a grid position and from a point in a rectangle. Text that
 * names no slot gives an empty optional, while a grid position or an empty rectangle without a
 * matching slot falls back to center. Rows count upward, so row 2 is the top row, in step with the
 * upward y axis of the points.
 */
#include <ostream>

#include <gtest/gtest.h>

#include "core/placement_slot.h"

namespace tolva {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in tolva itself and not
// in the unnamed namespace below.
inline void PrintTo(PlacementSlot slot, std::ostream* os) { *os << slot.rawValue().toStdString(); }

namespace {

TEST(PlacementSlotTest, CasesTitlesAndGrid) {
    struct Row {
        const char* rawValue;
        const char* title;
        int column, row;
    };
    // The order matters: the loop compares this table with allCases() index by index.
    const Row table[] = {
        {"topLeft", "Top Left", 0, 2},
        {"top", "Top Half", 1, 2},
        {"topRight", "Top Right", 2, 2},
        {"left", "Left Half", 0, 1},
        {"center", "Center", 1, 1},
        {"right", "Right Half", 2, 1},
        {"bottomLeft", "Bottom Left", 0, 0},
        {"bottom", "Bottom Half", 1, 0},
        {"bottomRight", "Bottom Right", 2, 0},
    };
    const auto& all = PlacementSlot::allCases();
    // A fatal check, because the loop would read past the end of the table if allCases() had
    // grown.
    ASSERT_EQ(all.size(), std::size(table));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(table[i].rawValue);
        EXPECT_EQ(all[i].rawValue(), table[i].rawValue);
        EXPECT_EQ(all[i].id(), table[i].rawValue);
        EXPECT_EQ(all[i].title(), table[i].title);
        EXPECT_EQ(all[i].gridColumn(), table[i].column);
        EXPECT_EQ(all[i].gridRow(), table[i].row);
        EXPECT_EQ(PlacementSlot::fromRawValue(QString::fromLatin1(table[i].rawValue)), all[i]);
        EXPECT_EQ(PlacementSlot::slot(table[i].column, table[i].row), all[i]);
    }
}

TEST(PlacementSlotTest, FromRawValueIsExact) {
    // Case and spaces count: nothing is folded or trimmed before the comparison.
    for (const char* raw : {"TopLeft", "topleft", "", " top", "Center", "middle"}) {
        EXPECT_EQ(PlacementSlot::fromRawValue(QString::fromLatin1(raw)), std::nullopt) << raw;
    }
}

TEST(PlacementSlotTest, SlotAtGridPositionOutsideTheGridIsCenter) {
    EXPECT_EQ(PlacementSlot::slot(1, 1), PlacementSlot::center);
    // An outside position is not clamped to the nearest cell: that would give bottomRight here and
    // topLeft for (-1, 2).
    EXPECT_EQ(PlacementSlot::slot(5, 0), PlacementSlot::center);
    EXPECT_EQ(PlacementSlot::slot(-1, 2), PlacementSlot::center);
    EXPECT_EQ(PlacementSlot::slot(2, 0), PlacementSlot::bottomRight);
}

TEST(PlacementSlotTest, SlotForAPointByThirds) {
    const Rect r(0, 0, 300, 300);
    struct Case {
        Point point;
        Rect rect;
        PlacementSlot expected;
    };
    // Thirds are measured from the rectangle's own origin. With x from -1920 and a width of 1920,
    // x = -1000 lies 920 in, between 640 and 1280, so it is in the middle column.
    const Case cases[] = {
        {{10, 290}, r, PlacementSlot::topLeft},  // y grows upward: near the top edge is a top slot
        {{150, 150}, r, PlacementSlot::center},
        {{290, 10}, r, PlacementSlot::bottomRight},
        {{100, 100}, r, PlacementSlot::center},  // exactly one third
        {{200, 200}, r, PlacementSlot::center},  // exactly two thirds
        {{99.9, 200.1}, r, PlacementSlot::topLeft},
        {{150, -50}, r, PlacementSlot::bottom},  // outside: the outer third
        {{400, 500}, r, PlacementSlot::topRight},
        {{-1000, 540}, Rect(-1920, 0, 1920, 1080), PlacementSlot::center},
        {{-1900, 1000}, Rect(-1920, 0, 1920, 1080), PlacementSlot::topLeft},
        {{10, 290}, Rect(0, 0, 0, 300), PlacementSlot::center},  // empty rectangle
        {{290, 10}, Rect(0, 0, 300, 0), PlacementSlot::center},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlacementSlot::slot(c.point, c.rect), c.expected) << c.point.x << "," << c.point.y;
    }
}

}  // namespace
}  // namespace tolva
