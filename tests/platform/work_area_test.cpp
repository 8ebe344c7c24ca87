#include <gtest/gtest.h>

#include "platform/work_area.h"

namespace tolva {
namespace {

// Side by side: A 1600 × 900 at the left, B 1280 × 1024 at the right.
const QSize kScreen(2880, 1024);
const QRect kA(0, 0, 1600, 900), kB(1600, 0, 1280, 1024);

Strut partial(std::vector<int> v) { return Strut::fromProperty(v, kScreen); }

TEST(WorkAreaTest, EachMonitorLosesOnlyTheStripsOfTheDocksOnIt) {
    const struct {
        const char* story;
        std::vector<Strut> struts;
        QRect a, b;
    } cases[] = {
        {"no docks", {}, kA, kB},
        // A 22 px tall panel along A's bottom: reserved from the screen's
        // bottom edge, 124 + 22 deep, over A's stretch only.
        {"panel at the bottom of the shorter monitor",
         {partial({0, 0, 0, 146, 0, 0, 0, 0, 0, 0, 0, 1599})},
         QRect(0, 0, 1600, 878), kB},
        {"bar at the top of each monitor",
         {partial({0, 0, 20, 0, 0, 0, 0, 0, 0, 1599, 0, 0}), partial({0, 0, 18, 0, 0, 0, 0, 0, 1600, 2879, 0, 0})},
         QRect(0, 20, 1600, 880), QRect(1600, 18, 1280, 1006)},
        {"panel at the bottom of the taller monitor leaves the shorter whole",
         {partial({0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 1600, 2879})},
         kA, QRect(1600, 0, 1280, 994)},
        {"an old whole-edge strut at the bottom reaches only the monitor at the screen's bottom",
         {partial({0, 0, 0, 30})},
         kA, QRect(1600, 0, 1280, 994)},
        {"left and right docks",
         {partial({48, 0, 0, 0, 0, 899, 0, 0, 0, 0, 0, 0}), partial({0, 40, 0, 0, 0, 0, 0, 1023, 0, 0, 0, 0})},
         QRect(48, 0, 1552, 900), QRect(1600, 0, 1240, 1024)},
        {"a dock that would leave nothing is ignored", {partial({0, 0, 0, 1024})}, kA, kB},
        // i3bar counts from its own monitor's bottom: 21 px under A's
        // stretch would lie below A, on no monitor at all.
        {"a strip on no monitor counts from the edge of the monitor it covers",
         {partial({0, 0, 0, 21, 0, 0, 0, 0, 0, 0, 0, 1600}), partial({0, 0, 0, 21, 0, 0, 0, 0, 0, 0, 1600, 2880})},
         QRect(0, 0, 1600, 879), QRect(1600, 0, 1280, 1003)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        EXPECT_EQ(WorkArea::of(kA, {kA, kB}, kScreen, c.struts), c.a);
        EXPECT_EQ(WorkArea::of(kB, {kA, kB}, kScreen, c.struts), c.b);
    }
}

TEST(WorkAreaTest, ABarWithoutAStrutAlongAnEdgeTakesItsThickness) {
    const struct {
        const char* story;
        QRect bar;
        QRect a;
    } cases[] = {
        // fluxbox's tool bar, 20 high along A's bottom edge.
        {"along the bottom", QRect(0, 880, 1600, 20), QRect(0, 0, 1600, 880)},
        {"along the top, over two thirds", QRect(266, 0, 1068, 24), QRect(0, 24, 1600, 876)},
        {"along the left", QRect(0, 100, 64, 700), QRect(64, 0, 1536, 900)},
        {"short of half the edge: a window, not a bar", QRect(0, 880, 700, 20), kA},
        {"not touching the edge", QRect(0, 860, 1600, 20), kA},
        {"thick: a window", QRect(0, 600, 1600, 300), kA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        EXPECT_EQ(WorkArea::of(kA, {kA, kB}, kScreen, {}, {c.bar}), c.a);
        EXPECT_EQ(WorkArea::of(kB, {kA, kB}, kScreen, {}, {c.bar}), kB);
    }
}

}  // namespace
}  // namespace tolva
