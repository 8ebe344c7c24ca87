#pragma once

#include <array>
#include <optional>

#include <QRect>

namespace tolva {

// How far a window's frame reaches past its client area on each side, in
// desktop pixels. Negative where a program that draws its own decorations
// keeps an invisible shadow margin inside its window.
struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;

    // The extents of one client window: the window manager's published
    // extents (left, right, top, bottom) less the client's own shadow
    // margins; where the window manager publishes none, the distance to the
    // frame window it put the client in (the client's top-level ancestor,
    // in root coordinates), or nothing for a client that was not put into
    // a frame.
    static FrameExtents of(const QRect& client, const std::optional<std::array<int, 4>>& published,
                           const std::optional<std::array<int, 4>>& clientShadow,
                           const std::optional<QRect>& ancestor);

    bool operator==(const FrameExtents&) const = default;
};

}  // namespace tolva
