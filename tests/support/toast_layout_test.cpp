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

TEST(ToastLayoutTest, StepsBelowTheWindowsItWouldCover) {
    const std::vector<Screen> screens{kPrimary, kRight};
    // A toolbar at the toast's own place, 44 pt high, its top 18 pt below
    // the usable top (y from 813 to 857).
    const Rect toolbar(500, 813, 600, 44);
    const struct {
        const char* what;
        std::vector<Rect> keepClear;
        Rect expected;
    } cases[] = {
        {"nothing to keep clear", {}, Rect(740, 827, 120, 30)},
        {"below the toolbar", {toolbar}, Rect(740, 813 - 8 - 30, 120, 30)},
        {"below a window that lay under the toolbar too",
         {toolbar, Rect(700, 760, 200, 40)},
         Rect(740, 760 - 8 - 30, 120, 30)},
        {"beside the toast: it stays", {Rect(100, 813, 300, 44)}, Rect(740, 827, 120, 30)},
        {"on the other screen: it stays", {Rect(1700, 813, 600, 44)}, Rect(740, 827, 120, 30)},
        {"no room below: it stays", {Rect(0, 10, 1600, 860)}, Rect(740, 827, 120, 30)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToastLayout::frame(92, screens, {10, 10}, 0, c.keepClear), c.expected) << c.what;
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
