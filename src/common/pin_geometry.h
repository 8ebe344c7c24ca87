#pragma once

#include <optional>
#include <vector>

#include "common/pin_resize_zone.h"
#include "core/display_geometry.h"
#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"

namespace tolva {

// The frame arithmetic of pins and other floating windows: where a new pin
// opens, how a window that slid off the screens is brought back, and which
// resize band of a window's content lies under the pointer.
//
// Frames and screens are in the model's screen space (points, origin at the
// bottom-left of the primary display, y up); screens are taken in the order
// given. resizeZone() alone works in top-down view coordinates.
class PinGeometry {
public:
    PinGeometry() = delete;

    // Smallest frame of a pin.
    static constexpr Size kMinimumSize{160, 120};

    // The band under `point` (top-down coordinates, y grows downward) of the
    // content bounds `rect`: at most 8 pt and at most a third of the smaller
    // side. Points outside the rectangle count for the nearest edges; corners
    // win over edges; an empty rectangle has no zone.
    static std::optional<PinResizeZone> resizeZone(Point point, const Rect& rect);
    // The width of those bands for content bounds `rect`.
    static double resizeBand(const Rect& rect);

    // The frame of a new pin showing an image of `naturalSize` points captured
    // from `selection` (or a rectangle under 1 pt when there is none) on
    // `display`: fitted into the display's visible frame less 8 pt, at least
    // 160 x 120, centred on the selection and cascaded away from the frames
    // of the pins already open — or placed in the top-right corner in rows.
    // `openAtActualSize` leads to the same frame either way: a larger capture
    // always shrinks to fit, a smaller one always keeps its size.
    static Rect initialFrame(const Rect& selection, Size naturalSize, const DisplayGeometry& display,
                             bool openAtActualSize, const std::vector<Rect>& existingFrames,
                             bool preferTopRight);

    // The frame moved (and shrunk where it must be) into the screen that
    // shows most of it; nullopt when some screen holds all of it already, or
    // when there are no screens.
    static std::optional<Rect> fullyOnscreenFrame(const Rect& frame, const std::vector<Rect>& screens);

    // The frame centred on the screen that shows most of it, at most that
    // screen's size less 16 pt; nullopt while at least min(width, 80) x
    // min(height, 60) pt of it lies on some screen, or when there are no
    // screens.
    static std::optional<Rect> rescueFrame(const Rect& frame, const std::vector<Rect>& screens);

private:
    static Rect topRightFrame(Size size, const Rect& area, const std::vector<Rect>& existingFrames);
};

}  // namespace tolva
