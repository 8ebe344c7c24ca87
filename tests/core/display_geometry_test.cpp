/*
 * Checks the values derived from a display's geometry and its JSON form. Pixel size and centre are
 * computed from the frame, while the JSON tests cover writing, reading back and refusing bad
 * input. The reader returns an optional, so a single unusable key gives no geometry rather than a
 * partly filled one.
 */
#include <limits>
#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/display_geometry.h"

namespace tolva {
namespace {

using Json = nlohmann::ordered_json;

// Width and height are scaled and rounded separately. The scales 1.25 and 1.5 are exact in binary,
// so 1365 × 1.5 is exactly 2047.5 and really tests the halfway case.
TEST(DisplayGeometryTest, PixelSizeRoundsHalvesAwayFromZero) {
    struct Case {
        Rect frame;
        double scale;
        Size expected;
    };
    const Case cases[] = {
        {Rect(0, 0, 1440, 900), 2, {2880, 1800}},
        {Rect(0, 0, 1365, 900), 1.5, {2048, 1350}},     // 2047.5 rounds up
        {Rect(0, 0, 1440, 901), 1.5, {2160, 1352}},     // 1351.5 rounds up
        {Rect(0, 0, 1001, 1001), 1.25, {1251, 1251}},   // 1251.25 rounds down
        {Rect(100, 100, -1440, -900), 1, {1440, 900}},  // standardised
    };
    for (const auto& c : cases) {
        DisplayGeometry d{7, c.frame, c.frame, c.scale};
        EXPECT_EQ(d.pixelSize(), c.expected) << c.frame.size.width << " at " << c.scale;
    }
}

// The frames differ in height on purpose: the full frame gives y = 100 + 1080 / 2 = 640, whereas
// the visible one would give 625.
TEST(DisplayGeometryTest, CenterIsTheMidpointOfTheFrame) {
    const DisplayGeometry d{1, Rect(-1920, 100, 1920, 1080), Rect(-1920, 100, 1920, 1050), 1};
    EXPECT_EQ(d.center(), (Point{-960, 640}));
}

TEST(DisplayGeometryTest, JsonRoundTripKeepsEveryFieldInOrder) {
    const DisplayGeometry d{4294967295u, Rect(-1920, 0.5, 1920, 1080), Rect(-1920, 40, 1920, 1040.5), 2};
    const Json j = toJson(d);
    EXPECT_EQ(j.dump(), R"({"id":4294967295,"frame":[[-1920.0,0.5],[1920.0,1080.0]],)"
                        R"("visibleFrame":[[-1920.0,40.0],[1920.0,1040.5]],"scale":2.0})");
    EXPECT_EQ(displayGeometryFromJson(j), d);
}

// Whole-number coordinates are read as doubles, so 25 and 25.0 mean the same here.
TEST(DisplayGeometryTest, JsonReaderTakesAnyKeyOrderAndIgnoresUnknownKeys) {
    const Json j = Json::parse(
        R"({"scale": 1.5, "extra": [1], "visibleFrame": [[0, 25], [1440, 875]], "id": 3,
            "frame": [[0, 0], [1440, 900]]})");
    EXPECT_EQ(displayGeometryFromJson(j),
              (DisplayGeometry{3, Rect(0, 0, 1440, 900), Rect(0, 25, 1440, 875), 1.5}));
}

TEST(DisplayGeometryTest, JsonReaderRefusesMissingOrMalformedKeys) {
    const Json good = Json::parse(R"({"id": 3, "frame": [[0, 0], [1, 1]], "visibleFrame": [[0, 0], [1, 1]],
                                      "scale": 1})");
    // Proves the starting document readable, so each refusal below is due to the one key that was
    // changed.
    ASSERT_TRUE(displayGeometryFromJson(good).has_value());
    struct Case {
        const char* name;
        const char* key;
        std::optional<Json> value;  // nullopt: the key is removed
    };
    const Case cases[] = {
        {"id missing", "id", std::nullopt},
        {"frame missing", "frame", std::nullopt},
        {"visibleFrame missing", "visibleFrame", std::nullopt},
        {"scale missing", "scale", std::nullopt},
        {"negative id", "id", -1},
        {"id over 32 bits", "id", 4294967296ull},
        {"fractional id", "id", 3.5},
        {"id as text", "id", "3"},
        {"frame of the wrong shape", "frame", Json::array({0, 0, 1, 1})},
        {"visibleFrame as an object", "visibleFrame", Json::object()},
        {"scale as text", "scale", "2"},
        {"scale not finite", "scale", std::numeric_limits<double>::infinity()},
        {"scale null", "scale", Json(nullptr)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again from the good document, so changes do not pile up from case to case.
        Json j = good;
        if (c.value)
            j[c.key] = *c.value;
        else
            j.erase(c.key);
        EXPECT_FALSE(displayGeometryFromJson(j).has_value());
    }
    EXPECT_FALSE(displayGeometryFromJson(Json::array()).has_value());
}

}  // namespace
}  // namespace tolva
