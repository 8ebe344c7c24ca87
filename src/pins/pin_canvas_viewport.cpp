/*
 * Computes the image's scale and rectangle from the bounds, natural size and zoom mode on each
 * call; only the custom-scale origin is stored. Zooming, panning and reclamping all pass that
 * origin through clampedImageOrigin(), which uses the current scale, so the mode must be set
 * first.
 */
#include "pins/pin_canvas_viewport.h"

#include <algorithm>

namespace tolva {

namespace {

double clampScale(double s) {
    return std::clamp(s, PinCanvasViewport::kMinimumScale, PinCanvasViewport::kMaximumScale);
}

double clampAxis(double proposed, double boundsMin, double boundsExtent, double scaledExtent) {
    // Returning here also keeps the clamp below valid, since its lower limit must not exceed
    // boundsMin. A view of 0 to 100 puts a 60-long image at 20 and lets a 300-long one start
    // between -200 and 0.
    if (boundsExtent >= scaledExtent) return boundsMin + (boundsExtent - scaledExtent) * 0.5;
    return std::clamp(proposed, boundsMin + boundsExtent - scaledExtent, boundsMin);
}

}  // namespace

double PinCanvasViewport::scale() const {
    if (!zoomMode_.isFit()) return clampScale(zoomMode_.scale);
    if (!(naturalSize_.width > 0) || !(naturalSize_.height > 0)) return clampScale(1);
    // The smaller ratio fits both sides, unless the clamp raises it: a 10000-wide image in a
    // 100-wide view gets 0.05, not 0.01, and overflows.
    return clampScale(std::min(std::max(bounds_.width(), 1.0) / naturalSize_.width,
                               std::max(bounds_.height(), 1.0) / naturalSize_.height));
}

Size PinCanvasViewport::scaledSize() const {
    const double s = scale();
    return {naturalSize_.width * s, naturalSize_.height * s};
}

Rect PinCanvasViewport::currentImageRect() const {
    const Size size = scaledSize();
    if (zoomMode_.isFit()) {
        return Rect(bounds_.minX() + (bounds_.width() - size.width) * 0.5,
                    bounds_.minY() + (bounds_.height() - size.height) * 0.5, size.width, size.height);
    }
    return Rect(clampedImageOrigin(imageOrigin_), size);
}

Point PinCanvasViewport::clampedImageOrigin(Point proposed) const {
    const Size size = scaledSize();
    return {clampAxis(proposed.x, bounds_.minX(), bounds_.width(), size.width),
            clampAxis(proposed.y, bounds_.minY(), bounds_.height(), size.height)};
}

bool PinCanvasViewport::isImageLargerThanView() const {
    const Size size = scaledSize();
    return size.width > bounds_.width() + kLargerTolerance ||
           size.height > bounds_.height() + kLargerTolerance;
}

bool PinCanvasViewport::setCustomScale(double requested, std::optional<Point> anchor) {
    const Rect r = currentImageRect();
    if (!(r.width() > 0) || !(r.height() > 0)) return false;
    const double s = clampScale(requested);
    const Point a = anchor.value_or(bounds_.mid());
    // Taken from the old rectangle, before the mode changes. With the anchor at 50 on an image
    // spanning 0 to 100, f is 0.5; doubling the size to 200 gives origin -50.
    const Point f{(a.x - r.minX()) / r.width(), (a.y - r.minY()) / r.height()};
    zoomMode_ = ZoomMode::custom(s);
    const Size size = scaledSize();
    imageOrigin_ = clampedImageOrigin({a.x - size.width * f.x, a.y - size.height * f.y});
    return true;
}

void PinCanvasViewport::panBy(double dx, double dy) {
    imageOrigin_ = clampedImageOrigin({imageOrigin_.x + dx, imageOrigin_.y + dy});
}

void PinCanvasViewport::reclamp() {
    if (!zoomMode_.isFit()) imageOrigin_ = clampedImageOrigin(imageOrigin_);
}

}  // namespace tolva
