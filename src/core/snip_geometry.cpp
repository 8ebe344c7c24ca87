#include "core/snip_geometry.h"

#include <algorithm>
#include <cmath>

#include <QColorSpace>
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

namespace {

// A sub-image that shares the source's pixels instead of copying them: a
// full-display cut of a 5K capture would otherwise copy some 60 MB. The view
// keeps the source alive and is read-only: writing to it detaches it into its
// own copy, so the frozen capture is never changed through a cut. Formats
// whose rows cannot start at any pixel on a 32-bit boundary are copied.
QImage sharedSubImage(const QImage& image, const QRect& rect) {
    const int depth = image.depth();
    if (depth != 32 && depth != 64) return image.copy(rect);
    const uchar* start = image.constScanLine(rect.y()) + qsizetype(rect.x()) * (depth / 8);
    auto* keeper = new QImage(image);
    QImage view(
        start, rect.width(), rect.height(), image.bytesPerLine(), image.format(),
        [](void* info) { delete static_cast<QImage*>(info); }, keeper);
    if (view.isNull()) {
        delete keeper;
        return image.copy(rect);
    }
    view.setDevicePixelRatio(image.devicePixelRatio());
    view.setDotsPerMeterX(image.dotsPerMeterX());
    view.setDotsPerMeterY(image.dotsPerMeterY());
    view.setColorSpace(image.colorSpace());
    return view;
}

}  // namespace

std::optional<QImage> crop(const QImage& image, const Rect& selection, const DisplayGeometry& display) {
    const Size imageSize{double(image.width()), double(image.height())};
    const Rect pixels = pixelCropRect(selection, display, imageSize);
    if (pixels.width() < 1 || pixels.height() < 1) return std::nullopt;
    // Whole pixels, inside the image: the rectangle was clipped to it above.
    const Rect whole = pixels.integral();
    const QImage cut = sharedSubImage(
        image, QRect(int(whole.minX()), int(whole.minY()), int(whole.width()), int(whole.height())));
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
