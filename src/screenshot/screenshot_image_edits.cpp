/*
 * Draws strokes, shapes, blurs, fills, crops and moved selections into a fresh bitmap, so the
 * caller's picture stays as it was. pen, shape, blur and moveSelection hand a drawing callback to
 * drawnOver, which copies the base and reports a failed allocation; crop and floodFill make their
 * own copy. blur chains the rest: crop cuts out the region, gaussianBlur softens it in place with
 * box passes, and drawnOver lays it back. The byte and QRgb access relies on the caller's
 * allocator giving four premultiplied bytes per pixel.
 */
#include "screenshot/screenshot_image_edits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <new>

#include <QPainter>
#include <QPainterPath>

namespace tolva {

namespace {

// The current picture with something drawn over it, in a new bitmap.
template <typename Draw>
ImageEdit drawnOver(const QImage& base, const ImageAllocator& allocate, Draw draw) {
    QImage out = allocate(base.size());
    if (out.isNull()) return ImageEdit::outOfMemory();
    // A new QImage holds uninitialised memory, and source-over drawing would let it show through
    // translucent pixels of the base.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QPointF(0, 0), base);
    draw(p);
    // Painting has to end before the move, as the painter still points at `out`.
    p.end();
    return ImageEdit::applied(std::move(out));
}

// Round caps reach half a width past each end, so the three strokes of an arrow meet at its tip
// without a notch.
QPen strokePen(const QColor& color, double width) {
    QPen pen(color.toRgb(), width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// A segment that also shows as a round dot when its ends coincide.
void strokeSegment(QPainter& p, QPointF a, QPointF b, const QColor& color, double width) {
    // The circle is what the two round caps of a zero-length line would form: a click with width 6
    // leaves a dot 6 pixels across.
    if (a == b) {
        p.setPen(Qt::NoPen);
        p.setBrush(color.toRgb());
        p.drawEllipse(a, width / 2, width / 2);
        return;
    }
    p.setPen(strokePen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawLine(a, b);
}

// Box sizes whose three passes together approach a Gaussian of `sigma`.
std::array<int, 3> boxRadii(double sigma) {
    constexpr int n = 3;
    // A box d pixels wide has variance (d * d - 1) / 12, so three equal boxes would need the width
    // `ideal`. Widths must be odd to centre on a pixel, so the passes mix two neighbouring odd
    // widths, the smaller one m times. For sigma 6, ideal is about 12.04 and the widths are 11 and
    // 13; mIdeal is 1.5, m is 2, and the radii are 5, 5 and 6.
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double mIdeal =
        (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
    const int m = int(std::lround(mIdeal));
    std::array<int, 3> radii{};
    for (int i = 0; i < n; ++i) radii[i] = ((i < m ? lower : upper) - 1) / 2;
    return radii;
}

// Division by a box's width as a multiplication: (sum * reciprocal) >> 24 is
// sum / d rounded to the nearest whole number (boxes over 256 pixels wide
// may round a value lying within a hair of one half the other way), and
// stays within 32 bits for every sum a box of 8-bit values reaches.
struct Reciprocal {
    // Adding d / 2 rounds the multiplier itself to nearest. For d = 11 it is 1525201; the largest
    // sum, 11 * 255 = 2805, gives 4286577413 with the half added, just below 2^32, and shifts down
    // to 255.
    explicit Reciprocal(std::uint32_t d)
        : multiplier(std::uint32_t(((std::uint64_t(1) << 24) + d / 2) / d)) {}
    std::uint8_t operator()(std::uint32_t sum) const {
        return std::uint8_t((sum * multiplier + (std::uint32_t(1) << 23)) >> 24);
    }
    std::uint32_t multiplier;
};

// One horizontal box pass over every row, zeros beyond the row's ends.
void boxHorizontal(const QImage& src, QImage& dst, int r) {
    const int w = src.width();
    const Reciprocal divide(std::uint32_t(2 * r + 1));
    for (int y = 0; y < src.height(); ++y) {
        // The four bytes of a pixel are treated alike, so their order does not matter. Averaging
        // them separately needs premultiplied colour, or transparent pixels would tint their
        // neighbours.
        const auto* in = reinterpret_cast<const std::uint8_t*>(src.constScanLine(y));
        auto* out = reinterpret_cast<std::uint8_t*>(dst.scanLine(y));
        std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        // The sums start as the window around x = 0, which is pixels 0 to r; the min keeps it
        // inside a row shorter than that.
        for (int j = 0; j <= std::min(r, w - 1); ++j) {
            s0 += in[4 * j];
            s1 += in[4 * j + 1];
            s2 += in[4 * j + 2];
            s3 += in[4 * j + 3];
        }
        for (int x = 0; x < w; ++x) {
            out[4 * x] = divide(s0);
            out[4 * x + 1] = divide(s1);
            out[4 * x + 2] = divide(s2);
            out[4 * x + 3] = divide(s3);
            // Slides the window to x + 1, so the cost per pixel does not grow with r. With r = 5
            // and x = 7, pixel 13 enters and pixel 2 leaves. The leaving pixel's place in dst is
            // already overwritten, so src and dst must be different bitmaps.
            const int add = x + r + 1;
            const int sub = x - r;
            if (add < w) {
                s0 += in[4 * add];
                s1 += in[4 * add + 1];
                s2 += in[4 * add + 2];
                s3 += in[4 * add + 3];
            }
            if (sub >= 0) {
                s0 -= in[4 * sub];
                s1 -= in[4 * sub + 1];
                s2 -= in[4 * sub + 2];
                s3 -= in[4 * sub + 3];
            }
        }
    }
}

// One vertical box pass, zeros beyond the top and bottom; keeps running
// column sums so it reads the rows in order (and each row's loop is plain
// enough for the compiler to vectorise).
bool boxVertical(const QImage& src, QImage& dst, int r) {
    const int w = src.width();
    const int h = src.height();
    const Reciprocal divide(std::uint32_t(2 * r + 1));
    std::vector<std::uint32_t> sums;
    // A vector reports lack of memory by throwing; it becomes the false that gaussianBlur passes
    // on.
    try {
        sums.assign(std::size_t(w) * 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int n = w * 4;
    std::uint32_t* sum = sums.data();
    const std::uint32_t multiplier = divide.multiplier;
    for (int j = 0; j <= std::min(r, h - 1); ++j) {
        const auto* in = src.constScanLine(j);
        for (int i = 0; i < n; ++i) sum[i] += in[i];
    }
    for (int y = 0; y < h; ++y) {
        auto* out = dst.scanLine(y);
        for (int i = 0; i < n; ++i)
            out[i] = std::uint8_t((sum[i] * multiplier + (std::uint32_t(1) << 23)) >> 24);
        const int add = y + r + 1;
        const int sub = y - r;
        // Away from the top and bottom one row enters and one leaves in a single loop. The other
        // branches serve the edges, and when the window covers the whole height neither row exists
        // and the sums stay.
        if (add < h && sub >= 0) {
            const auto* in = src.constScanLine(add);
            const auto* gone = src.constScanLine(sub);
            for (int i = 0; i < n; ++i) sum[i] = sum[i] + in[i] - gone[i];
        } else if (add < h) {
            const auto* in = src.constScanLine(add);
            for (int i = 0; i < n; ++i) sum[i] += in[i];
        } else if (sub >= 0) {
            const auto* gone = src.constScanLine(sub);
            for (int i = 0; i < n; ++i) sum[i] -= gone[i];
        }
    }
    return true;
}

// The clamp matters for extended-range colours, whose components may lie outside 0 to 1. 0.5 gives
// 127.5 and rounds to 128.
int channel(double component) { return int(std::lround(std::clamp(component, 0.0, 1.0) * 255)); }

}  // namespace

QImage ScreenshotImageEdits::allocate(QSize size) {
    return QImage(size, QImage::Format_ARGB32_Premultiplied);
}

QRectF ScreenshotImageEdits::spannedRect(QPointF a, QPointF b, QSize imageSize) {
    const QRectF spanned(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()),
                         std::abs(a.y() - b.y()));
    const QRectF bounds(0, 0, imageSize.width(), imageSize.height());
    // QRectF::intersected drops rectangles of zero width; a line still spans one.
    const double left = std::max(spanned.left(), bounds.left());
    const double top = std::max(spanned.top(), bounds.top());
    const double right = std::min(spanned.right(), bounds.right());
    const double bottom = std::min(spanned.bottom(), bounds.bottom());
    // Only a span wholly outside the image comes out inverted. From (-10, 5) to (20, 5) the result
    // starts at x 0 with width 20 and height 0, still a usable line; from x -10 to -5, right is -5
    // and left is 0, so an empty rectangle is returned.
    if (right < left || bottom < top) return {};
    return QRectF(left, top, right - left, bottom - top);
}

QRect ScreenshotImageEdits::wholePixelRect(const QRectF& r, QSize imageSize) {
    const int left = std::max(0, int(std::floor(r.left())));
    const int top = std::max(0, int(std::floor(r.top())));
    const int right = std::min(imageSize.width(), int(std::ceil(r.right())));
    const int bottom = std::min(imageSize.height(), int(std::ceil(r.bottom())));
    // Counted after growing and limiting: 10.2 to 11.0 covers one pixel column and is refused,
    // 10.2 to 11.1 covers two and is kept. Negative sizes from a rectangle outside the image end
    // here too.
    if (right - left <= 1 || bottom - top <= 1) return {};
    return QRect(left, top, right - left, bottom - top);
}

std::pair<QPointF, QPointF> ScreenshotImageEdits::arrowWings(QPointF start, QPointF end, double headLength) {
    // The wing angle is added to the shaft's forward direction, and being over a quarter turn it
    // points the wings back. From (0, 0) to (100, 0) with head length 16 they end near (86.5, 8.6)
    // and (86.5, -8.6). Coinciding points give angle 0, an arrow facing right.
    const double theta = std::atan2(end.y() - start.y(), end.x() - start.x());
    const QPointF a =
        end + headLength * QPointF(std::cos(theta + kArrowWingAngle), std::sin(theta + kArrowWingAngle));
    const QPointF b =
        end + headLength * QPointF(std::cos(theta - kArrowWingAngle), std::sin(theta - kArrowWingAngle));
    return {a, b};
}

double ScreenshotImageEdits::blurRadius(const QRectF& r) {
    // Used as the blur's sigma: 5% of the shorter side, so 400 by 200 gives 10, while sides up to
    // 120 pixels stay at 6.
    return std::max(6.0, 0.05 * std::min(r.width(), r.height()));
}

ImageEdit ScreenshotImageEdits::pen(const QImage& base, const std::vector<QPointF>& points,
                                    const QColor& color, double width, const ImageAllocator& allocate) {
    if (points.empty()) return ImageEdit::unchanged();
    return drawnOver(base, allocate, [&](QPainter& p) {
        if (points.size() == 1) {
            strokeSegment(p, points.front(), points.front(), color, width);
            return;
        }
        // One path for the whole stroke, so a translucent colour is laid down once and does not
        // darken where segments meet.
        QPainterPath path(points.front());
        for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
        p.setPen(strokePen(color, width));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    });
}

ImageEdit ScreenshotImageEdits::shape(const QImage& base, Shape shape, QPointF start, QPointF end,
                                      const QColor& color, double width, const ImageAllocator& allocate) {
    return drawnOver(base, allocate, [&](QPainter& p) {
        // Only rectangle and ellipse use the limited span; line and arrow keep the raw points, so
        // their slope does not change when an end lies outside the image.
        const QRectF r = spannedRect(start, end, base.size());
        switch (shape) {
            case Shape::line:
                strokeSegment(p, start, end, color, width);
                break;
            case Shape::rectangle:
                p.setPen(strokePen(color, width));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
                break;
            case Shape::ellipse:
                p.setPen(strokePen(color, width));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(r);
                break;
            case Shape::arrow: {
                strokeSegment(p, start, end, color, width);
                // The head grows with the stroke: widths up to 2 get 8 pixels, width 5 gets 20.
                const auto [a, b] = arrowWings(start, end, std::max(8.0, 4 * width));
                strokeSegment(p, end, a, color, width);
                strokeSegment(p, end, b, color, width);
                break;
            }
        }
    });
}

bool ScreenshotImageEdits::gaussianBlur(QImage& image, double sigma, const ImageAllocator& allocate) {
    if (image.isNull() || sigma <= 0) return true;
    QImage scratch = allocate(image.size());
    if (scratch.isNull()) return false;
    // Each round goes from image to scratch and back, so the result always ends in `image`. If a
    // vertical pass fails, earlier rounds have already changed `image`, so the caller must discard
    // it, as blur does.
    for (int r : boxRadii(sigma)) {
        boxHorizontal(image, scratch, r);
        if (!boxVertical(scratch, image, r)) return false;
    }
    return true;
}

ImageEdit ScreenshotImageEdits::blur(const QImage& base, const QRectF& r, const ImageAllocator& allocate) {
    ImageEdit cutOut = crop(base, r, allocate);
    // Passes on both a region too small to blur and a failed allocation.
    if (cutOut.outcome != ImageEditOutcome::applied) return cutOut;
    if (!gaussianBlur(cutOut.image, blurRadius(r), allocate)) return ImageEdit::outOfMemory();
    // The cut-out was grown to whole pixels and is scaled into `r`. Its blurred edges are partly
    // transparent, so it blends into the base drawn beneath.
    return drawnOver(base, allocate, [&](QPainter& p) { p.drawImage(r, cutOut.image); });
}

ImageEdit ScreenshotImageEdits::crop(const QImage& base, const QRectF& r, const ImageAllocator& allocate) {
    const QRect region = wholePixelRect(r, base.size());
    if (region.isEmpty()) return ImageEdit::unchanged();
    QImage out = allocate(region.size());
    if (out.isNull()) return ImageEdit::outOfMemory();
    QPainter p(&out);
    // Source mode overwrites the uninitialised bitmap, alpha included, so no clearing is needed
    // first.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), base, region);
    p.end();
    return ImageEdit::applied(std::move(out));
}

ImageEdit ScreenshotImageEdits::floodFill(const QImage& base, QPointF at, const QColor& color,
                                          const ImageAllocator& allocate) {
    const int w = base.width();
    const int h = base.height();
    if (w < 1 || h < 1) return ImageEdit::unchanged();
    const int sx = int(at.x());
    const int sy = int(at.y());
    // The sign is tested on the doubles because int() truncates towards zero: -0.5 would become
    // column 0.
    if (at.x() < 0 || at.y() < 0 || sx >= w || sy >= h) return ImageEdit::unchanged();

    QImage out = allocate(base.size());
    if (out.isNull()) return ImageEdit::outOfMemory();
    {
        QPainter p(&out);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), base);
    }
    std::vector<std::uint8_t> filled;
    std::vector<QPoint> stack;
    try {
        filled.assign(std::size_t(w) * std::size_t(h), 0);
        stack.reserve(1024);
    } catch (const std::bad_alloc&) {
        return ImageEdit::outOfMemory();
    }

    const QColor rgb = color.toRgb();
    const int fr = channel(rgb.redF()), fg = channel(rgb.greenF()), fb = channel(rgb.blueF());
    // With alpha 255 the premultiplied and plain values are the same, so the pixel can be stored
    // directly.
    const QRgb fillPixel = qRgba(fr, fg, fb, 255);
    auto pixel = [&](int x, int y) -> QRgb& { return reinterpret_cast<QRgb*>(out.scanLine(y))[x]; };
    const QRgb seed = pixel(sx, sy);
    const int rs = qRed(seed), gs = qGreen(seed), bs = qBlue(seed);
    // The alpha test lets black still fill a fully transparent pixel, whose colour bytes are zero
    // as well.
    if (rs == fr && gs == fg && bs == fb && qAlpha(seed) == 255) return ImageEdit::unchanged();

    auto matches = [&](int x, int y) {
        // The colour test alone would not end the fill: grey 110 poured on grey 100 has distance
        // 300, within the tolerance, so filled pixels would match again.
        if (filled[std::size_t(y) * w + x]) return false;
        const QRgb c = pixel(x, y);
        // Distance is taken from the starting pixel, not the neighbour, so the fill does not creep
        // along a gradient. A difference of 16 in all three channels gives 768 and passes; 17
        // gives 867 and stops.
        const int dr = qRed(c) - rs, dg = qGreen(c) - gs, db = qBlue(c) - bs;
        return dr * dr + dg * dg + db * db <= kFillTolerance;
    };

    try {
        stack.push_back({sx, sy});
        while (!stack.empty()) {
            const QPoint top = stack.back();
            stack.pop_back();
            const int y = top.y();
            // An entry may have been filled by another run since it was pushed.
            if (!matches(top.x(), y)) continue;
            int x = top.x();
            while (x > 0 && matches(x - 1, y)) --x;
            // These flags push one entry for each run of matching pixels in the row above or
            // below. If the row above matches at x 3 to 5 and 8 to 9, only 3 and 8 are pushed; the
            // leftward walk later finds whatever lies further left.
            bool aboveOpen = false;
            bool belowOpen = false;
            for (; x < w && matches(x, y); ++x) {
                pixel(x, y) = fillPixel;
                filled[std::size_t(y) * w + x] = 1;
                if (y > 0) {
                    const bool m = matches(x, y - 1);
                    if (m && !aboveOpen) stack.push_back({x, y - 1});
                    aboveOpen = m;
                }
                if (y + 1 < h) {
                    const bool m = matches(x, y + 1);
                    if (m && !belowOpen) stack.push_back({x, y + 1});
                    belowOpen = m;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // The stack could not grow; the half-filled copy is dropped.
        return ImageEdit::outOfMemory();
    }
    return ImageEdit::applied(std::move(out));
}

ImageEdit ScreenshotImageEdits::moveSelection(const QImage& base, const QRectF& selection,
                                              const QImage& patch, QPointF offset,
                                              const ImageAllocator& allocate) {
    return drawnOver(base, allocate, [&](QPainter& p) {
        // White goes down first, so that a patch moved by less than its own size covers the part
        // it overlaps.
        p.fillRect(selection, Qt::white);
        p.drawImage(selection.translated(offset), patch);
    });
}

}  // namespace tolva
