#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

namespace tolva {

// Makes the bitmap an edit draws into; a null image when memory ran out.
using ImageAllocator = std::function<QImage(QSize)>;

// How an edit of the screenshot editor ended.
enum class ImageEditOutcome {
    applied,
    // Nothing to change (the fill colour is already there, the region is too
    // small): the edit is dropped without a word.
    unchanged,
    // A bitmap could not be allocated: the edit is refused and the user told.
    outOfMemory,
};

struct ImageEdit {
    ImageEditOutcome outcome = ImageEditOutcome::unchanged;
    QImage image;

    static ImageEdit applied(QImage image) { return {ImageEditOutcome::applied, std::move(image)}; }
    static ImageEdit unchanged() { return {}; }
    static ImageEdit outOfMemory() { return {ImageEditOutcome::outOfMemory, {}}; }
};

// The screenshot editor's pixel operations. Each takes the current picture
// and gives a complete new one, never changing its input. Coordinates are
// image pixels, origin top left; widths are in image pixels.
class ScreenshotImageEdits {
public:
    ScreenshotImageEdits() = delete;

    enum class Shape { line = 0, rectangle = 1, arrow = 2, ellipse = 3 };

    // The angle of each arrow wing from the shaft's direction (0.82π).
    static constexpr double kArrowWingAngle = 2.57610597594363;
    // Squared RGB distance up to which a pixel takes part in a fill.
    static constexpr int kFillTolerance = 784;

    // A premultiplied ARGB32 bitmap of that size (null when out of memory).
    static QImage allocate(QSize size);

    // The rectangle two image points span, limited to the image.
    static QRectF spannedRect(QPointF a, QPointF b, QSize imageSize);
    // A rectangle grown to whole pixels and limited to the image; empty
    // unless it is wider and taller than one pixel.
    static QRect wholePixelRect(const QRectF& r, QSize imageSize);
    // The two wing end points of an arrow from `start` to `end`.
    static std::pair<QPointF, QPointF> arrowWings(QPointF start, QPointF end, double headLength);
    static double blurRadius(const QRectF& r);

    static ImageEdit pen(const QImage& base, const std::vector<QPointF>& points, const QColor& color,
                         double width, const ImageAllocator& allocate);
    static ImageEdit shape(const QImage& base, Shape shape, QPointF start, QPointF end, const QColor& color,
                           double width, const ImageAllocator& allocate);
    static ImageEdit blur(const QImage& base, const QRectF& r, const ImageAllocator& allocate);
    // The pixels of `r` alone (grown to whole pixels); unchanged when that
    // is not wider and taller than one pixel.
    static ImageEdit crop(const QImage& base, const QRectF& r, const ImageAllocator& allocate);
    static ImageEdit floodFill(const QImage& base, QPointF at, const QColor& color,
                               const ImageAllocator& allocate);
    // The selection's pixels (`patch`) moved by `offset`, leaving opaque
    // white where they were.
    static ImageEdit moveSelection(const QImage& base, const QRectF& selection, const QImage& patch,
                                   QPointF offset, const ImageAllocator& allocate);

    // Gaussian blur of `image` (premultiplied ARGB32) in place, treating
    // everything beyond its edges as transparent; `sigma` in pixels.
    // False when its scratch memory could not be had.
    static bool gaussianBlur(QImage& image, double sigma, const ImageAllocator& allocate);
};

}  // namespace tolva
