/*
 * Tests the two calculations KeptPanel uses to place a panel: moving a remembered frame back
 * within reach on the current work areas, and working out from an observed shift how the window
 * manager treats positions. Both are called with plain values, so no window or display is needed.
 * Coordinates are Qt's, with y growing downwards.
 */
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <QMargins>
#include <QPoint>
#include <QRect>

#include "common/kept_panel.h"

namespace tolva {
namespace {

TEST(KeptPanelTest, AFrameComesBackWithItsTitleBarOnAWorkArea) {
    // Two monitors side by side, each less a 30 px bar at its bottom.
    const QRect a(0, 0, 1600, 870);
    const QRect b(1600, 0, 1280, 994);
    const std::vector<QRect> areas{a, b};
    struct Case {
        const char* what;
        QRect frame;
        std::optional<QRect> expected;
    };
    // Only the 32 px title bar has to fit vertically: at y 700 it ends at 732, above 870, so the
    // frame stays although its lower part hangs off. At 860 it does not fit and moves up to 838.
    // The frame from 1500 to 1880 shows 100 px on the first area and 280 on the second, so it goes
    // to x 1600.
    const Case cases[] = {
        {"well inside", QRect(100, 100, 380, 560), QRect(100, 100, 380, 560)},
        {"only its lower part off the area stays",  //
         QRect(100, 700, 380, 560), QRect(100, 700, 380, 560)},
        {"title bar above the screen comes down to the top",  //
         QRect(100, -400, 380, 560), QRect(100, 0, 380, 560)},
        {"title bar below the area goes up to show its title",  //
         QRect(100, 860, 380, 560), QRect(100, 870 - 32, 380, 560)},
        {"half off the left edge slides in", QRect(-200, 50, 380, 560), QRect(0, 50, 380, 560)},
        {"over the right edge of the last monitor slides in",  //
         QRect(2700, 50, 380, 560), QRect(2880 - 380, 50, 380, 560)},
        {"across two monitors goes wholly onto the one showing most of it", QRect(1500, -100, 380, 560),
         QRect(1600, 0, 380, 560)},
        {"wider than every area shrinks to the one it touches most",  //
         QRect(-50, -50, 1700, 600), QRect(0, 0, 1600, 600)},
        {"touching no area at all is dropped", QRect(5000, 5000, 380, 560), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeptPanel::reachableFrame(c.frame, 32, areas), c.expected);
    }
    EXPECT_EQ(KeptPanel::reachableFrame(QRect(10, 10, 100, 100), 32, {}), std::nullopt) << "no display";
}

TEST(KeptPanelTest, AWindowManagerPutsEitherTheClientOrItsFrameWhereAsked) {
    // Left, top, right, bottom: a manager that puts the frame where asked moves the client by (2,
    // 20).
    const QMargins titled(2, 20, 2, 2);
    struct Case {
        const char* what;
        QPoint observed;
        QPoint expected;
    };
    // The observation snaps to the nearer of no shift and the decoration's offset, so (1, 1)
    // counts as (0, 0) and (2, 19) as (2, 20).
    const Case cases[] = {
        {"the client where asked", QPoint(0, 0), QPoint(0, 0)},
        {"the frame where asked", QPoint(2, 20), QPoint(2, 20)},
        {"the border settling a pixel up at the mapping", QPoint(0, -1), QPoint(0, 0)},
        {"the border settling a pixel down", QPoint(1, 1), QPoint(0, 0)},
        {"the frame where asked, a pixel off", QPoint(2, 19), QPoint(2, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeptPanel::mapShiftFrom(c.observed, titled), c.expected);
    }
    EXPECT_EQ(KeptPanel::mapShiftFrom(QPoint(0, 0), QMargins()), QPoint(0, 0)) << "no decorations";
}

}  // namespace
}  // namespace tolva
