#include "core/snip_geometry.h"

#include <algorithm>
#include <cmath>

#include <QRect>

namespace tolva::SnipGeometry {

Rect pixelCropRect(const Rect& selection, const DisplayGeometry& display, Size imageSize) {
    // Written as negations so that a NaN anywhere gives the zero rectangle.
    if (!(imageSize.width > 0) || !(imageSize.height > 0)) return Rect::zero();
    const Rect& frame = display.frame;
    if (!(frame.width() > 0) || !(frame.height() > 0)) return Rect::zero();

    const Rect r = selection.intersected(frame);
    if (r.isNull() || !(r.width() >= 1) || !(r.height() >= 1)) return Rect::zero();

    const double sx = imageSize.width / frame.width();
    const double sy = imageSize.height / frame.height();
    const Rect cut(std::floor((r.minX() - frame.minX()) * sx), std::floor((frame.maxY() - r.maxY()) * sy),
                   std::ceil(r.width() * sx), std::ceil(r.height() * sy));

    const Rect clipped = cut.intersected(Rect(0, 0, imageSize.width, imageSize.height));
    if (clipped.isNull() || !(clipped.width() >= 1) || !(clipped.height() >= 1)) return Rect::zero();
    return clipped;
}

std::optional<QImage> crop(const QImage& image, const Rect& selection, const DisplayGeometry& display) {
    const Size imageSize{double(image.width()), double(image.height())};
    const Rect pixels = pixelCropRect(selection, display, imageSize);
    if (pixels.width() < 1 || pixels.height() < 1) return std::nullopt;
    // Whole pixels, inside the image: the rectangle was clipped to it above.
    const Rect whole = pixels.integral();
    // A copy of just the cut, never a view into the capture: a cut outlives
    // the frozen displays (pins, live frames, scrolling frames), and a view
    // would keep the whole display image alive for as long as it floats.
    const QImage cut =
        image.copy(QRect(int(whole.minX()), int(whole.minY()), int(whole.width()), int(whole.height())));
    if (cut.isNull()) return std::nullopt;
    return cut;
}

double fitScale(Size imageSize, Size available, double padding) {
    if (!(imageSize.width > 0) || !(imageSize.height > 0)) return 1;
    const double sx = std::max(available.width - 2 * padding, 1.0) / imageSize.width;
    const double sy = std::max(available.height - 2 * padding, 1.0) / imageSize.height;
    return std::min(sx, sy);
}

double clampScale(double value, double minimum, double maximum) {
    return std::min(std::max(value, minimum), maximum);
}

}  // namespace tolva::SnipGeometry
