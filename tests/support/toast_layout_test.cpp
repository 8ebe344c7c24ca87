#include <gtest/gtest.h>

#include "support/toast_layout.h"

namespace tolva {
namespace {

using Screen = ToastLayout::Screen;

// A primary 1600x900 screen with a 25 pt panel at the top, and a 1280x1024
// screen to its right whose bottom lies 124 pt lower.
const Screen kPrimary{Rect(0, 0, 1600, 900), Rect(0, 0, 1600, 875)};
const Screen kRight{Rect(1600, -124, 1280, 1024), Rect(1600, -124, 1280, 1024)};

TEST(ToastLayoutTest, CentresOnTheScreenUnderThePointerBelowItsUsableTop) {
    const std::vector<Screen> screens{kPrimary, kRight};
    const struct {
        const char* what;
        Point pointer;
        Rect expected;
    } cases[] = {
        {"pointer on the primary screen", {10, 10}, Rect(800 - 60, 875 - 48, 120, 30)},
        {"pointer on the right screen", {2000, 0}, Rect(2240 - 60, 900 - 48, 120, 30)},
        // A screen holds its minimum edges but not its maximum ones.
        {"pointer on the shared edge", {1600, 100}, Rect(2240 - 60, 900 - 48, 120, 30)},
        {"pointer just left of the shared edge", {1599.5, 100}, Rect(800 - 60, 875 - 48, 120, 30)},
        {"pointer on no screen: the main one", {-500, -500}, Rect(800 - 60, 875 - 48, 120, 30)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToastLayout::frame(92, screens, c.pointer, 0), c.expected) << c.what;
}

TEST(ToastLayoutTest, WithoutScreensTheToastSitsAtTheOrigin) {
    EXPECT_EQ(ToastLayout::frame(50, {}, {10, 10}, std::nullopt), Rect(0, 0, 78, 30));
    // No main screen named and the pointer elsewhere: also the origin.
    EXPECT_EQ(ToastLayout::frame(50, {kPrimary}, {-5, -5}, std::nullopt), Rect(0, 0, 78, 30));
}

TEST(ToastLayoutTest, ALabelWiderThanTheScreenIsNotNarrowed) {
    const Rect r = ToastLayout::frame(3000, {kPrimary}, {1, 1}, 0);
    EXPECT_EQ(r.width(), 3028);
    EXPECT_EQ(r.midX(), 800);
}

}  // namespace
}  // namespace tolva
