/*
 * Paints an annotation document onto a copy of an image and returns the result in sRGB, leaving
 * the base as it was. The copy is first brought to premultiplied ARGB, then to sRGB and a pixel
 * ratio of 1, so that all drawing happens in plain pixels. Strokes are painted in list order and
 * notes after them, with stored fractions scaled by the image size. The base's pixel ratio is put
 * back last.
 */
#include "core/annotation_flattener.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QColorSpace>
#include <QPainter>
#include <QPainterPath>

#include "core/annotation_shape_geometry.h"
#include "core/annotation_text_renderer.h"

namespace tolva {
namespace {

// Anything this small (in pixels) is not drawn: lines, arrows and boxes.
constexpr double kSmallest = AnnotationShapeGeometry::minimumLength;

// A copy of `base` in the painter's format, its own pixels (never shared with
// the base, which the painter must not change).
QImage ownCopy(const QImage& base, ImageBufferPool* pool) {
    const QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    const bool opaque = base.format() == QImage::Format_RGB32;
    // A conversion allocates its own image, so the pool only serves bases that are already
    // premultiplied ARGB or RGB32.
    if (base.format() != format && !opaque) return base.convertToFormat(format);
    QImage image = ImageBufferPool::make(pool, base.size(), format);
    if (image.isNull()) return image;
    const int width = base.width();
    for (int y = 0; y < base.height(); ++y) {
        if (!opaque) {
            // Rows are copied one at a time because the two images may differ in bytes per line;
            // each pixel takes 4 bytes.
            std::memcpy(image.scanLine(y), base.constScanLine(y), std::size_t(width) * 4);
            continue;
        }
        // RGB32 pixels are opaque premultiplied pixels once their unused byte
        // says so.
        const auto* from = reinterpret_cast<const QRgb*>(base.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        // For example, 0x00336699 becomes 0xff336699.
        for (int x = 0; x < width; ++x) to[x] = from[x] | 0xff000000u;
    }
    // Copying pixels does not carry the colour space along, and sRgbCopy needs it to decide
    // whether to convert.
    image.setColorSpace(base.colorSpace());
    return image;
}

QImage sRgbCopy(const QImage& base, ImageBufferPool* pool) {
    QImage image = ownCopy(base, pool);
    if (image.isNull()) return image;
    const QColorSpace space = image.colorSpace();
    // An image without a valid colour space is taken to be sRGB already: its pixels stay as they
    // are and only the tag below is set.
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    image.setColorSpace(QColorSpace::SRgb);
    image.setDevicePixelRatio(1);  // draw in pixels
    return image;
}

void drawStroke(QPainter& painter, const AnnotationStroke& stroke, double width, double height) {
    if (stroke.points.isEmpty()) return;
    const QColor color = stroke.color.toQColor();
    // The pen never gets thinner than one pixel: a width of 0.006 gives 6 on an image 1000 wide,
    // but 0.6 on one 100 wide, which is raised to 1.
    const double lineWidth = std::max(1.0, stroke.width * width);
    const auto pixel = [&](Point p) { return QPointF(p.x * width, p.y * height); };
    const QPointF start = pixel(stroke.points.first());
    const QPointF end = pixel(stroke.points.last());
    QPen pen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    switch (stroke.kind) {
        case AnnotationStrokeKind::freehand: {
            // One point makes no line, so it is painted as a filled circle as wide as the pen. The
            // outline is switched off because it would enlarge the dot.
            if (stroke.points.size() == 1) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(color);
                painter.drawEllipse(start, lineWidth / 2, lineWidth / 2);
                return;
            }
            QPolygonF polyline;
            polyline.reserve(stroke.points.size());
            for (const Point& p : stroke.points) polyline.append(pixel(p));
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(polyline);
            return;
        }
        case AnnotationStrokeKind::rectangle:
        case AnnotationStrokeKind::ellipse: {
            // The stroke may run between corners in any direction. From (80, 60) to (20, 10) the
            // box starts at (20, 10) and measures 60 by 50.
            const QRectF box(std::min(start.x(), end.x()), std::min(start.y(), end.y()),
                             std::abs(end.x() - start.x()), std::abs(end.y() - start.y()));
            // Both sides must exceed the limit, so a box dragged out flat is skipped however long
            // it is.
            if (!(box.width() > kSmallest && box.height() > kSmallest)) return;
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            if (stroke.kind == AnnotationStrokeKind::rectangle) {
                painter.drawRect(box);
            } else {
                painter.drawEllipse(box);
            }
            return;
        }
        case AnnotationStrokeKind::line:
        case AnnotationStrokeKind::arrow: {
            if (!(std::hypot(end.x() - start.x(), end.y() - start.y()) > kSmallest)) return;
            // The shaft and both sides of the head go into one path that is stroked once, so a
            // translucent colour is not laid down twice where they meet at the tip.
            QPainterPath path(start);
            path.lineTo(end);
            if (stroke.kind == AnnotationStrokeKind::arrow) {
                const auto head =
                    AnnotationShapeGeometry::arrowHead({start.x(), start.y()}, {end.x(), end.y()}, lineWidth);
                if (head) {
                    path.moveTo(end);
                    path.lineTo(head->left.x, head->left.y);
                    path.moveTo(end);
                    path.lineTo(head->right.x, head->right.y);
                }
            }
            painter.strokePath(path, pen);
            return;
        }
    }
}

}  // namespace

std::optional<QImage> AnnotationFlattener::flattenedImage(const QImage& base,
                                                          const AnnotationDocument& document,
                                                          ImageBufferPool* pool) {
    if (base.width() < 1 || base.height() < 1) return std::nullopt;
    QImage image = sRgbCopy(base, pool);
    if (image.isNull()) return std::nullopt;

    // Without annotations no painter is needed, but the caller still gets the converted sRGB copy.
    if (!document.isEmpty()) {
        QPainter painter;
        if (!painter.begin(&image)) return std::nullopt;
        painter.setRenderHint(QPainter::Antialiasing, true);
        const double width = image.width();
        const double height = image.height();
        // All strokes go down before the first note, which keeps the text above every stroke.
        for (const AnnotationStroke& stroke : document.strokes) drawStroke(painter, stroke, width, height);
        for (const AnnotationText& note : document.texts) {
            AnnotationTextRenderer::draw(painter, note, {note.position.x * width, note.position.y * height},
                                         {width, height}, 1);
        }
        // The painter has to let go of the image before its pixel ratio is changed and it is
        // returned.
        painter.end();
    }
    // Drawing needed a ratio of 1; restoring the base's value, such as 2, keeps the result the
    // same logical size as the base.
    image.setDevicePixelRatio(base.devicePixelRatio());
    return image;
}

}  // namespace tolva
