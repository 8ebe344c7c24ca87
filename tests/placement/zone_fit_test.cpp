#include <gtest/gtest.h>

#include "placement/zone_fit.h"

namespace tolva {
namespace {

TEST(ZoneFitTest, AFrameFitsWithinTheToleranceOrShortByLessThanOneStepAnchoredToAnEdge) {
    const Rect zone(0, 0, 1280, 994);
    const QSizeF none(1, 1), terminal(6, 13);
    const struct {
        const char* story;
        Rect frame;
        QSizeF increments;
        bool fits;
    } cases[] = {
        {"exact", zone, none, true},
        {"two points off on every value", Rect(2, -2, 1278, 996), none, true},
        {"three points narrow without steps", Rect(0, 0, 1277, 994), none, false},
        {"three points to the right", Rect(3, 0, 1280, 994), none, false},
        {"wider than the zone", Rect(0, 0, 1283, 994), terminal, false},
        // A terminal's frame lands up to one cell smaller, at the zone's
        // top-left corner (north-west gravity).
        {"terminal short by 4 × 12", Rect(0, 0, 1276, 982), terminal, true},
        {"terminal short by 5 × 12 and the tolerance", Rect(0, 0, 1273, 980), terminal, true},
        {"terminal short by a whole cell in width", Rect(0, 0, 1272, 994), terminal, false},
        {"terminal short by a whole cell in height", Rect(0, 0, 1280, 979), terminal, false},
        // Gravity: a window manager anchoring the window at the zone's
        // bottom-right corner leaves the gap at the top-left.
        {"terminal anchored bottom-right", Rect(4, 12, 1276, 982), terminal, true},
        {"terminal anchored top-right", Rect(4, 0, 1276, 982), terminal, true},
        {"terminal centred in the zone, at no edge", Rect(2, 6, 1276, 982), terminal, false},
        {"terminal floating away from every edge", Rect(3, 7, 1273, 980), terminal, false},
        {"terminal sticking out of the zone", Rect(-4, 0, 1276, 982), terminal, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        EXPECT_EQ(ZoneFit::fits(c.frame, zone, c.increments, 2), c.fits);
    }
}

}  // namespace
}  // namespace tolva
