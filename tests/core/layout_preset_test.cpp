/*
 * Checks the window layout presets: their names and JSON form, and the rectangle each one cuts
 * from a display's visible frame. Rectangles are x, y, width, height with y growing upwards, so
 * the top half has the larger y. Shared borders are rounded once to whole units, so neighbouring
 * pieces meet exactly, and an optional gap then shrinks the result from every side. The last test
 * proves the meeting of pieces by containment, overlap and area instead of by listed numbers.
 */
#include <limits>
#include <ostream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/layout_preset.h"

namespace tolva {
namespace {

using Json = nlohmann::ordered_json;

TEST(LayoutPresetTest, CasesNamesAndTiling) {
    struct Row {
        const char* rawValue;
        const char* displayName;
        // False for the two presets that move a window to another display; those are also the ones
        // for which frame() gives nothing.
        bool isTiling;
    };
    const Row table[] = {
        {"leftHalf", "Left Half", true},
        {"rightHalf", "Right Half", true},
        {"topHalf", "Top Half", true},
        {"bottomHalf", "Bottom Half", true},
        {"topLeft", "Top Left", true},
        {"topRight", "Top Right", true},
        {"bottomLeft", "Bottom Left", true},
        {"bottomRight", "Bottom Right", true},
        {"leftThird", "Left Third", true},
        {"centerThird", "Center Third", true},
        {"rightThird", "Right Third", true},
        {"leftTwoThirds", "Left Two Thirds", true},
        {"rightTwoThirds", "Right Two Thirds", true},
        {"maximize", "Maximize", true},
        {"center", "Center", true},
        {"nextDisplay", "Next Display", false},
        {"previousDisplay", "Previous Display", false},
    };
    const auto& all = LayoutPreset::allCases();
    // Must stop the test on a mismatch, because the loop uses one index for both lists. It also
    // makes the order of allCases() part of what is checked.
    ASSERT_EQ(all.size(), std::size(table));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(table[i].rawValue);
        EXPECT_EQ(all[i].rawValue(), table[i].rawValue);
        EXPECT_EQ(all[i].displayName(), table[i].displayName);
        EXPECT_EQ(all[i].isTiling(), table[i].isTiling);
        EXPECT_EQ(LayoutPreset::fromRawValue(QString::fromLatin1(table[i].rawValue)), all[i]);
        EXPECT_EQ(layoutPresetFromJson(toJson(all[i])), all[i]);
    }
}

// Only the exact raw value is accepted: another case, the display name and the empty string are
// refused, and so is JSON that is not a string.
TEST(LayoutPresetTest, FromRawValueIsExact) {
    EXPECT_EQ(LayoutPreset::fromRawValue(u"leftHalf"), LayoutPreset::leftHalf);
    EXPECT_EQ(LayoutPreset::fromRawValue(u"LeftHalf"), std::nullopt);
    EXPECT_EQ(LayoutPreset::fromRawValue(u"Left Half"), std::nullopt);
    EXPECT_EQ(LayoutPreset::fromRawValue(u""), std::nullopt);
    EXPECT_EQ(layoutPresetFromJson(Json(3)), std::nullopt);
    EXPECT_EQ(toJson(LayoutPreset::rightTwoThirds).dump(), R"("rightTwoThirds")");
}

struct FrameCase {
    const char* name;
    LayoutPreset preset;
    Rect visible;
    // Taken off all four sides: with gap 10 the left half 0, 25, 720, 850 becomes 10, 35, 700,
    // 830, so each dimension loses twice the gap.
    double gap;
    Rect expected;
};

TEST(LayoutPresetTest, Frames) {
    // The frame starts at y 25 and is 850 high, so the lower half covers 25 to 450 and the upper
    // half starts at 450.
    const Rect v(0, 25, 1440, 850);
    // Borders are rounded, not widths. A width of 1000 splits at 333.3 and 666.7, giving 333 and
    // 667, so the center third is 334 wide. Center takes 70 by 80 percent: 1002 wide gives 701.4,
    // rounded to 701, and the origin (1002-701)/2 stays 150.5. The gap is dropped on all sides if
    // it would leave less than 80 by 60: a 90 wide third would shrink to 70 and stays 90, while a
    // 100 wide one shrinks to exactly 80 and keeps its gap.
    const FrameCase cases[] = {
        {"left half", LayoutPreset::leftHalf, v, 0, Rect(0, 25, 720, 850)},
        {"top half", LayoutPreset::topHalf, v, 0, Rect(0, 450, 1440, 425)},
        {"bottom right", LayoutPreset::bottomRight, v, 0, Rect(720, 25, 720, 425)},
        {"maximize", LayoutPreset::maximize, v, 0, v},
        {"center", LayoutPreset::center, v, 0, Rect(216, 110, 1008, 680)},
        {"odd width: left half rounds up", LayoutPreset::leftHalf, Rect(0, 0, 1441, 900), 0,
         Rect(0, 0, 721, 900)},
        {"odd width: right half", LayoutPreset::rightHalf, Rect(0, 0, 1441, 900), 0, Rect(721, 0, 720, 900)},
        {"left third", LayoutPreset::leftThird, Rect(0, 0, 1000, 800), 0, Rect(0, 0, 333, 800)},
        {"center third", LayoutPreset::centerThird, Rect(0, 0, 1000, 800), 0, Rect(333, 0, 334, 800)},
        {"right third", LayoutPreset::rightThird, Rect(0, 0, 1000, 800), 0, Rect(667, 0, 333, 800)},
        {"left two thirds", LayoutPreset::leftTwoThirds, Rect(0, 0, 1000, 800), 0, Rect(0, 0, 667, 800)},
        {"right two thirds", LayoutPreset::rightTwoThirds, Rect(0, 0, 1000, 800), 0, Rect(333, 0, 667, 800)},
        {"center of odd sizes, origin not rounded", LayoutPreset::center, Rect(0, 0, 1441, 901), 0,
         Rect(216, 90, 1009, 721)},
        {"center origin keeps its half point", LayoutPreset::center, Rect(0, 0, 1002, 800), 0,
         Rect(150.5, 80, 701, 640)},
        {"top left", LayoutPreset::topLeft, v, 0, Rect(0, 450, 720, 425)},
        {"top right", LayoutPreset::topRight, v, 0, Rect(720, 450, 720, 425)},
        {"bottom left", LayoutPreset::bottomLeft, v, 0, Rect(0, 25, 720, 425)},
        {"bottom half", LayoutPreset::bottomHalf, v, 0, Rect(0, 25, 1440, 425)},
        {"display left of the primary", LayoutPreset::rightHalf, Rect(-1921, -100, 1921, 1080), 0,
         Rect(-960, -100, 960, 1080)},
        {"gap 10", LayoutPreset::leftHalf, v, 10, Rect(10, 35, 700, 830)},
        {"gap made integral inside the base", LayoutPreset::center, Rect(0, 0, 1441, 901), 10,
         Rect(226, 100, 989, 701)},
        {"negative gap counts as 0", LayoutPreset::leftHalf, v, -10, Rect(0, 25, 720, 850)},
        {"gap would leave under 80 wide: no gap", LayoutPreset::leftThird, Rect(0, 0, 270, 800), 10,
         Rect(0, 0, 90, 800)},
        {"gap would leave exactly 80 wide: kept", LayoutPreset::leftThird, Rect(0, 0, 300, 800), 10,
         Rect(10, 10, 80, 780)},
        {"gap would leave under 60 high: no gap", LayoutPreset::topHalf, Rect(0, 0, 1000, 150), 10,
         Rect(0, 75, 1000, 75)},
        {"gap larger than the window: no gap", LayoutPreset::leftHalf, v, 1000, Rect(0, 25, 720, 850)},
        {"gap not a number counts as 0", LayoutPreset::leftHalf, v, std::numeric_limits<double>::quiet_NaN(),
         Rect(0, 25, 720, 850)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing doubles exactly works here because the expected values are whole or end in .5,
        // which a double holds without error. A missing frame also fails, since an empty optional
        // never equals a Rect.
        EXPECT_EQ(c.preset.frame(c.visible, c.gap), c.expected);
    }
}

TEST(LayoutPresetTest, NoFrameForDisplayMovesOrAnEmptyVisibleFrame) {
    const Rect v(0, 25, 1440, 850);
    EXPECT_EQ(LayoutPreset(LayoutPreset::nextDisplay).frame(v, 0), std::nullopt);
    EXPECT_EQ(LayoutPreset(LayoutPreset::previousDisplay).frame(v, 10), std::nullopt);
    // Zero width, zero height and the null rectangle are tried separately, because one zero side
    // must be enough to refuse, for center and maximize as well as for the splits.
    for (const Rect& empty : {Rect(0, 0, 0, 900), Rect(0, 0, 1440, 0), Rect::null()}) {
        for (LayoutPreset preset : LayoutPreset::allCases()) {
            EXPECT_EQ(preset.frame(empty, 0), std::nullopt) << preset.rawValue().toStdString();
        }
    }
}

TEST(LayoutPresetTest, SplitsOfOneFrameMeetWithoutOverlapOrHole) {
    // Each list should cover the frame exactly once. The mixed pairs of one third and two thirds
    // matter most: on a width of 1000 both pieces must use the same border, 333 or 667.
    const std::vector<std::vector<LayoutPreset>> tilings = {
        {LayoutPreset::leftHalf, LayoutPreset::rightHalf},
        {LayoutPreset::topHalf, LayoutPreset::bottomHalf},
        {LayoutPreset::topLeft, LayoutPreset::topRight, LayoutPreset::bottomLeft, LayoutPreset::bottomRight},
        {LayoutPreset::leftThird, LayoutPreset::centerThird, LayoutPreset::rightThird},
        {LayoutPreset::leftThird, LayoutPreset::rightTwoThirds},
        {LayoutPreset::leftTwoThirds, LayoutPreset::rightThird},
    };
    // Odd sizes and a negative origin make the halves and thirds fall between whole units, where
    // separately rounded pieces would overlap or leave a strip.
    for (const Rect& v : {Rect(0, 25, 1440, 850), Rect(-1921, 7, 1001, 799), Rect(3, 3, 1000, 1001)}) {
        for (const auto& tiling : tilings) {
            // Pieces that lie inside the frame, do not overlap and add up to its full area leave
            // no hole. The sums are exact because the borders are whole numbers.
            double area = 0;
            for (std::size_t i = 0; i < tiling.size(); ++i) {
                // Safe to dereference only because these presets all tile and the frames are not
                // empty. The gap is 0 since any gap would leave strips uncovered.
                const Rect a = *tiling[i].frame(v, 0);
                EXPECT_TRUE(v.contains(a));
                area += a.width() * a.height();
                for (std::size_t j = i + 1; j < tiling.size(); ++j) {
                    // Touching edges must not count as intersecting: with a frame starting at x 0
                    // and 1440 wide, the left half ends at 720 where the right half starts.
                    EXPECT_FALSE(a.intersects(*tiling[j].frame(v, 0)))
                        << tiling[i].rawValue().toStdString() << " overlaps "
                        << tiling[j].rawValue().toStdString();
                }
            }
            EXPECT_EQ(area, v.width() * v.height())
                << "a hole in the tiling starting " << tiling[0].rawValue().toStdString();
        }
    }
}

}  // namespace
}  // namespace tolva
