/*
 * Checks how X11OwnWindowCover picks the program's own windows out of a made-up window stack. The
 * cover takes the stack, the ids of our top-levels, the map from each top-level to the windows
 * inside it and the reach of the shadows. Its on() gives the top-levels over an area, and those
 * ids go on to covered() for the region, or to withClients() and framed() for the windows behind
 * them. The stack is plain data, built without an X server.
 */
#include <gtest/gtest.h>

#include "platform/x11/x11_own_window_cover.h"

namespace tolva {
namespace {

X11TopLevel window(xcb_window_t id, QRect outer, bool viewable = true) {
    X11TopLevel t;
    t.id = id;
    t.outer = outer;
    t.viewable = viewable;
    t.inputOutput = true;
    return t;
}

// Bottom up: a foreign window under everything, then ours: a toast, one the
// window manager framed (frame 20 holding our window 21), one not mapped,
// and one on the right monitor.
constexpr xcb_window_t kForeign = 1, kToast = 10, kFrame = 20, kFramed = 21, kUnmapped = 30, kRight = 40;
const std::vector<X11TopLevel> kStack = {
    window(kForeign, QRect(0, 0, 1600, 900)),  window(kToast, QRect(100, 100, 200, 100)),
    window(kFrame, QRect(600, 300, 300, 200)), window(kUnmapped, QRect(120, 120, 50, 50), false),
    window(kRight, QRect(1700, 0, 100, 100)),
};
const std::set<xcb_window_t> kOurs = {kToast, kFrame, kUnmapped, kRight};
// A window the window manager left unframed maps to itself; kFrame maps to a different id, and
// that difference marks it as framed.
const std::multimap<xcb_window_t, xcb_window_t> kClients = {
    {kToast, kToast}, {kFrame, kFramed}, {kUnmapped, kUnmapped}, {kRight, kRight}};

TEST(X11OwnWindowCoverTest, TheGrabReadsAroundOurShownWindowsOverTheAreaAndTheirShadows) {
    const struct {
        const char* story;
        int shadowReach;
        QRect area;
        std::vector<xcb_window_t> hidden;
        QRegion covered;
    } cases[] = {
        {"ours shown over the left monitor; neither the foreign window nor our unmapped one",
         0,
         QRect(0, 0, 1600, 900),
         {kToast, kFrame},
         QRegion(QRect(100, 100, 200, 100)) + QRect(600, 300, 300, 200)},
        {"the right monitor holds only its own",
         0,
         QRect(1600, 0, 400, 900),
         {kRight},
         QRegion(1700, 0, 100, 100)},
        {"a part beside the toast is clear of it", 0, QRect(310, 100, 50, 50), {}, QRegion()},
        {"but not of the shadow a compositor draws around it",
         48,
         QRect(310, 100, 50, 50),
         {kToast},
         QRegion(310, 100, 38, 50)},
        {"each shown window of ours with its shadow",
         48,
         QRect(0, 0, 1600, 900),
         {kToast, kFrame},
         QRegion(QRect(52, 52, 296, 196)) + QRect(552, 252, 396, 296)},
        {"the shadow of a window just past the area reaches into it",
         48,
         QRect(1000, 0, 660, 900),
         {kRight},
         QRegion(1652, 0, 8, 148)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        // The reach widens a window on all four sides before the area cuts it: the toast spans x
        // 100 to 300, with 48 it spans 52 to 348, so an area starting at 310 is covered for 348 -
        // 310 = 38 columns.
        const X11OwnWindowCover cover(kStack, kOurs, kClients, c.shadowReach);
        const std::vector<xcb_window_t> hidden = cover.on(c.area);
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_EQ(cover.covered(hidden, c.area), c.covered);
    }
}

TEST(X11OwnWindowCoverTest, FramedWindowsComeWithTheirFramesAndEachTopWithItsOwnWindows) {
    const X11OwnWindowCover cover(kStack, kOurs, kClients, 0);
    // What turns see-through: each top-level and our own window inside it.
    EXPECT_EQ(cover.withClients({kToast, kFrame}), (std::vector<xcb_window_t>{kToast, kFrame, kFramed}));
    // What loses its frame: only our windows the window manager framed.
    const auto framed = cover.framed({kToast, kFrame});
    ASSERT_EQ(framed.size(), 1u);
    EXPECT_EQ(framed[0].first.id, kFrame);
    EXPECT_EQ(framed[0].first.outer, QRect(600, 300, 300, 200));
    EXPECT_EQ(framed[0].second, kFramed);
    // The toast is its own client, so there is no frame to lose.
    EXPECT_TRUE(cover.framed({kToast}).empty());
}

}  // namespace
}  // namespace tolva
