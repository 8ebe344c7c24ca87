/*
 * Checks PlacementRect, a rectangle in fractions of a display with y counted from the top.
 * Clamping raises sides to at least 0.03 and pulls the rectangle inside the unit square; the frame
 * and the percent text are built on the clamped values, whereas isUsable and the JSON functions
 * work on the stored ones.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/placement_rect.h"

namespace tolva {
namespace {

using Json = nlohmann::ordered_json;

TEST(PlacementRectTest, Clamped) {
    struct Case {
        const char* name;
        PlacementRect input, expected;
    };
    // Sides are settled before the origin, which then has to leave room for them. Width 0 at x
    // 0.99 becomes 0.03, so x drops to 1 - 0.03 = 0.97.
    const Case cases[] = {
        {"inside stays", {0.25, 0.1, 0.5, 0.8}, {0.25, 0.1, 0.5, 0.8}},
        {"zero width at 0.99", {0.99, 0, 0, 0.5}, {0.97, 0, 0.03, 0.5}},
        {"negative x starts at 0", {-0.2, 0.1, 0.5, 0.5}, {0, 0.1, 0.5, 0.5}},
        {"height 2 becomes 1 at y 0", {0, 0.4, 0.5, 2}, {0, 0, 0.5, 1}},
        {"pushed back inside", {0.8, 0.9, 0.5, 0.3}, {0.5, 0.7, 0.5, 0.3}},
        {"negative sizes", {0.5, 0.5, -1, -1}, {0.5, 0.5, 0.03, 0.03}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PlacementRect r = c.input.clamped();
        EXPECT_DOUBLE_EQ(r.x, c.expected.x);
        EXPECT_DOUBLE_EQ(r.y, c.expected.y);
        EXPECT_DOUBLE_EQ(r.width, c.expected.width);
        EXPECT_DOUBLE_EQ(r.height, c.expected.height);
    }
}

TEST(PlacementRectTest, IsUsableLooksAtTheStoredSides) {
    EXPECT_TRUE((PlacementRect{0, 0, 0.03, 0.03}.isUsable()));
    // Clamping first would raise 0.029 to 0.03 and hide that the side is too small.
    EXPECT_FALSE((PlacementRect{0, 0, 0.029, 1}.isUsable()));
    EXPECT_FALSE((PlacementRect{0, 0, 1, 0}.isUsable()));
    EXPECT_TRUE((PlacementRect{5, -3, 2, 2}.isUsable())) << "out of range is not unusable";
}

TEST(PlacementRectTest, FrameOnAVisibleFrame) {
    struct Case {
        const char* name;
        PlacementRect rect;
        Rect visible;
        Rect expected;
    };
    // y is flipped, since Rect counts it upwards: the top-left quarter starts at 25 + 850 - 425 =
    // 450. Fractions are rounded outwards: on 999 points, x runs from 249.75 to 749.25, which
    // becomes 249 to 750, a width of 501.
    const Case cases[] = {
        {"top-left quarter", {0, 0, 0.5, 0.5}, Rect(0, 25, 1440, 850), Rect(0, 450, 720, 425)},
        {"bottom half", {0, 0.5, 1, 0.5}, Rect(0, 25, 1440, 850), Rect(0, 25, 1440, 425)},
        {"full", PlacementRect::full, Rect(0, 25, 1440, 850), Rect(0, 25, 1440, 850)},
        {"whole numbers", {0.25, 0.1, 0.5, 0.8}, Rect(0, 0, 1000, 1000), Rect(250, 100, 500, 800)},
        {"made integral", {0.25, 0.1, 0.5, 0.8}, Rect(0, 0, 999, 999), Rect(249, 99, 501, 801)},
        {"display left of the primary",
         {0.5, 0, 0.5, 1},
         Rect(-1920, 0, 1920, 1050),
         Rect(-960, 0, 960, 1050)},
        {"clamped first", {0.99, 0, 0, 1}, Rect(0, 0, 1000, 500), Rect(970, 0, 30, 500)},
        {"at least one point, inside the frame", {0.5, 0.5, 0, 0}, Rect(0, 0, 10, 10), Rect(5, 4, 1, 2)},
        {"empty visible frame", PlacementRect::full, Rect(0, 0, 0, 900), Rect::zero()},
        {"null visible frame", PlacementRect::full, Rect::null(), Rect::zero()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rect.frame(c.visible), c.expected);
    }
}

TEST(PlacementRectTest, PercentDescription) {
    struct Case {
        PlacementRect rect;
        const char* expected;
    };
    // Sides are clamped before rounding: 0.005 shows as 3% and 4 as 100%. Halves go up, so 12.5
    // gives 13 and 37.5 gives 38.
    const Case cases[] = {
        {PlacementRect::full, "100% × 100%"}, {{0, 0, 0.5, 1}, "50% × 100%"},
        {{0, 0, 0.333, 0.005}, "33% × 3%"},   {{0, 0, 0.125, 0.375}, "13% × 38%"},  // halves away from zero
        {{0, 0, 4, -1}, "100% × 3%"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rect.percentDescription(), QString::fromUtf8(c.expected));
}

TEST(PlacementRectTest, JsonRoundTripAndRefusals) {
    // Values outside the unit range must survive the trip unchanged; JSON neither clamps nor
    // refuses them.
    const PlacementRect r{0.25, -0.1, 0.5, 2};
    const Json j = toJson(r);
    EXPECT_EQ(j.dump(), R"({"x":0.25,"y":-0.1,"width":0.5,"height":2.0})");
    EXPECT_EQ(placementRectFromJson(j), r);
    EXPECT_EQ(placementRectFromJson(Json::parse(R"({"height": 1, "width": 1, "y": 0, "x": 0, "z": "?"})")),
              PlacementRect::full);
    // Refused are a missing side, a number given as a string, a null and an array in place of the
    // object.
    for (const char* bad :
         {R"({"x": 0, "y": 0, "width": 1})", R"({"x": 0, "y": 0, "width": 1, "height": "1"})",
          R"({"x": null, "y": 0, "width": 1, "height": 1})", R"([0, 0, 1, 1])"}) {
        EXPECT_EQ(placementRectFromJson(Json::parse(bad)), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace tolva
