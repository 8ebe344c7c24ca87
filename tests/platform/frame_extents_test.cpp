/*
 * Checks how wide a window's frame is taken to be from published extents, a client-side shadow or
 * an enclosing window.
 */
#include <gtest/gtest.h>

#include "platform/frame_extents.h"

namespace tolva {
namespace {

TEST(FrameExtentsTest, PublishedExtentsWinAndTheFrameWindowStandsInWhereNoneArePublished) {
    const QRect client(104, 126, 400, 300);
    using Four = std::optional<std::array<int, 4>>;
    // Widths run left, right, top, bottom. For the frame window case, 104 - 102 = 2 on the left,
    // 506 - 504 = 2 on the right, 126 - 106 = 20 on top and 428 - 426 = 2 below. A shadow is
    // subtracted from the published widths, so they can turn negative.
    const struct {
        const char* story;
        Four published;
        Four shadow;
        std::optional<QRect> ancestor;
        FrameExtents expected;
    } cases[] = {
        {"published", Four({{4, 4, 26, 4}}), {}, QRect(0, 0, 2000, 2000), {4, 4, 26, 4}},
        {"published less a client-side shadow", Four({{0, 0, 0, 0}}), Four({{20, 20, 12, 28}}), {},
         {-20, -20, -12, -28}},
        // i3: no extents; the frame window holds a title bar and borders.
        {"none published: the frame window", {}, {}, QRect(102, 106, 404, 322), {2, 2, 20, 2}},
        {"none published, not reparented", {}, {}, {}, {0, 0, 0, 0}},
        {"none published, a frame window the size of the client", {}, {}, client, {0, 0, 0, 0}},
        {"none published, an ancestor that does not hold the client", {}, {}, QRect(0, 0, 50, 50),
         {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        EXPECT_EQ(FrameExtents::of(client, c.published, c.shadow, c.ancestor), c.expected);
    }
}

}  // namespace
}  // namespace tolva
