#include "platform/frame_extents.h"

#include <algorithm>

namespace tolva {

FrameExtents FrameExtents::of(const QRect& client, const std::optional<std::array<int, 4>>& published,
                              const std::optional<std::array<int, 4>>& clientShadow,
                              const std::optional<QRect>& ancestor) {
    FrameExtents out;
    if (published) {
        out = {(*published)[0], (*published)[1], (*published)[2], (*published)[3]};
    } else if (ancestor && *ancestor != client && ancestor->contains(client)) {
        // The frame window holds the client and its decorations (a title bar,
        // borders); what lies outside the client is decoration.
        out = {client.left() - ancestor->left(), ancestor->right() - client.right(),
               client.top() - ancestor->top(), ancestor->bottom() - client.bottom()};
    }
    if (clientShadow) {
        out.left -= (*clientShadow)[0];
        out.right -= (*clientShadow)[1];
        out.top -= (*clientShadow)[2];
        out.bottom -= (*clientShadow)[3];
    }
    return out;
}

}  // namespace tolva
