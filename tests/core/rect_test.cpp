/*
 * Checks a floating-point rectangle whose width and height may be negative, the rounding helper
 * and the JSON form. Measures and set operations work on the standardised rectangle, with its
 * origin at the smallest corner. A null rectangle is distinct from an empty one: it stands for no
 * area anywhere, while an empty one keeps its position.
 */
#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/rect.h"

namespace tolva {
namespace {

TEST(RectTest, MeasuresAreThoseOfTheStandardisedRectangle) {
    // From x = 10 a width of -4 reaches back to 6, and from y = 20 a height of -6 reaches back to
    // 14, so the middle is (8, 17).
    const Rect r(10, 20, -4, -6);
    EXPECT_EQ(r.minX(), 6);
    EXPECT_EQ(r.maxX(), 10);
    EXPECT_EQ(r.minY(), 14);
    EXPECT_EQ(r.maxY(), 20);
    EXPECT_EQ(r.width(), 4);
    EXPECT_EQ(r.height(), 6);
    EXPECT_EQ(r.midX(), 8);
    EXPECT_EQ(r.midY(), 17);
    EXPECT_EQ(r.standardized(), Rect(6, 14, 4, 6));
}

struct IntersectionCase {
    const char* name;
    Rect a, b;
    bool null;
    Rect expected;  // when not null
};

TEST(RectTest, Intersection) {
    // Rectangles that share an edge intersect in a strip of zero width that is empty but not null,
    // while rectangles that lie apart give null.
    const IntersectionCase cases[] = {
        {"overlap", Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), false, Rect(5, 5, 5, 5)},
        {"apart", Rect(0, 0, 10, 10), Rect(20, 0, 5, 5), true, {}},
        {"touching edge", Rect(0, 0, 10, 10), Rect(10, 0, 10, 10), false, Rect(10, 0, 0, 10)},
        {"negative sizes", Rect(10, 10, -10, -10), Rect(5, 5, 10, 10), false, Rect(5, 5, 5, 5)},
        {"contained", Rect(0, 0, 100, 100), Rect(10, 20, 5, 5), false, Rect(10, 20, 5, 5)},
        {"with null", Rect(0, 0, 10, 10), Rect::null(), true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect r = c.a.intersected(c.b);
        EXPECT_EQ(r.isNull(), c.null);
        if (c.null) {
            EXPECT_TRUE(r.isEmpty());
            EXPECT_EQ(r.width(), 0);
            EXPECT_EQ(r.height(), 0);
            EXPECT_FALSE(c.a.intersects(c.b));
        } else {
            EXPECT_EQ(r, c.expected);
        }
    }
    EXPECT_FALSE(Rect(0, 0, 10, 10).intersects(Rect(10, 0, 10, 10))) << "touching is no overlap";
}

TEST(RectTest, IntegralIsTheSmallestWholeRectangleContainingIt) {
    // The edges are rounded, not the size: 249.75 goes down to 249 and the right edge 749.25 up to
    // 750, which makes the width 501. Rounding 499.5 alone would give 500 and cut off the right
    // edge.
    EXPECT_EQ(Rect(249.75, 99.9, 499.5, 799.2).integral(), Rect(249, 99, 501, 801));
    EXPECT_EQ(Rect(-0.5, -1.5, 1, 1).integral(), Rect(-1, -2, 2, 2));
    EXPECT_EQ(Rect(3, 4, -2.5, 1).integral(), Rect(0, 4, 3, 1));
    EXPECT_TRUE(Rect::null().integral().isNull());
}

// The minimum edges belong to the rectangle and the maximum edges do not, so a point on the border
// between two neighbours lies in one of them.
TEST(RectTest, ContainmentIsHalfOpen) {
    const Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(Point{0, 0}));
    EXPECT_TRUE(r.contains(Point{9.999, 9.999}));
    EXPECT_FALSE(r.contains(Point{10, 5}));
    EXPECT_FALSE(r.contains(Point{5, 10}));
    EXPECT_FALSE(r.contains(Point{-0.001, 5}));
    EXPECT_TRUE(Rect(10, 10, -10, -10).contains(Point{0, 0}));
    EXPECT_FALSE(Rect::null().contains(Point{0, 0}));
}

TEST(RectTest, InsetPastZeroGivesNull) {
    EXPECT_EQ(Rect(0, 0, 100, 50).insetBy(10, 5), Rect(10, 5, 80, 40));
    // 100 - 2 * 50 leaves exactly zero, which is still a rectangle with a position; an inset of 51
    // would leave -2 and gives null.
    EXPECT_EQ(Rect(0, 0, 100, 50).insetBy(50, 25), Rect(50, 25, 0, 0));
    EXPECT_TRUE(Rect(0, 0, 100, 50).insetBy(51, 0).isNull());
}

TEST(RectTest, UnionIgnoresNull) {
    EXPECT_EQ(Rect::null().united(Rect(1, 2, 3, 4)), Rect(1, 2, 3, 4));
    // The second rectangle covers 4 to 5 on both axes once standardised.
    EXPECT_EQ(Rect(0, 0, 1, 1).united(Rect(5, 5, -1, -1)), Rect(0, 0, 5, 5));
}

TEST(RoundingTest, HalvesAwayFromZero) {
    // Adding a half and rounding down would turn -0.5 into 0 and -2.5 into -2, so the negative
    // halves tell the two methods apart.
    const std::pair<double, double> cases[] = {{2047.5, 2048}, {-0.5, -1}, {0.5, 1}, {1.4999, 1}, {-2.5, -3}};
    for (auto [in, out] : cases) EXPECT_EQ(roundHalfAwayFromZero(in), out) << in;
}

TEST(RectJsonTest, RoundTripAndRefusals) {
    const Rect r(1.5, -2, 300, 400.25);
    const auto j = rectToJson(r);
    EXPECT_EQ(j.dump(), "[[1.5,-2.0],[300.0,400.25]]");
    EXPECT_EQ(rectFromJson(j), r);

    // The form is exactly two pairs of numbers, origin then size: no extra pair, no flat list and
    // no digits in a string.
    const char* bad[] = {"[]", "[[1,2],[3]]", "[[1,2],[3,\"4\"]]", "{\"x\":1}", "[[1,2],[3,4],[5,6]]",
                         "[[1,2],null]", "[1,2,3,4]"};
    for (const char* text : bad) EXPECT_FALSE(rectFromJson(nlohmann::json::parse(text)).has_value()) << text;
}

}  // namespace
}  // namespace tolva
