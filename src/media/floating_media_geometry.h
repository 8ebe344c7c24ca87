#pragma once

#include <vector>

#include "core/rect.h"

namespace tolva {

// The frame rules of the video window, in the model's screen space (points,
// y up). A display is its whole frame and its visible frame; the main
// display comes first.
class FloatingMediaGeometry {
public:
    struct Display {
        Rect frame;
        Rect visible;
    };

    FloatingMediaGeometry() = delete;

    // 0.55 of the main display's visible width (320 … 720), 16:9, 28 points
    // in from its top right corner.
    static Rect defaultFrame(const std::vector<Display>& displays);
    // `width` by width × 9 / 16 keeping the current centre x and top edge,
    // clamped into the visible frame of the display it is on.
    static Rect videoFrame(const Rect& current, double width, const std::vector<Display>& displays);
    // At least 960 × 680, keeping the centre x and top edge, clamped likewise.
    static Rect browseFrame(const Rect& current, const std::vector<Display>& displays);
    // Past the right edge of every display.
    static double offscreenX(const Rect& current, const std::vector<Display>& displays);

    static std::vector<Rect> visibleFrames(const std::vector<Display>& displays);
};

}  // namespace tolva
