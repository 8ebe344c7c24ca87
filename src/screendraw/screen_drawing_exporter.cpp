/*
 * Paints the display snapshots into one canvas measured in pixels, lets the annotation flattener
 * draw the document over it, and returns the result with its size in points. unionFrame() gives
 * image() the origin and extent that every display is placed against. Naming is separate:
 * claimScreenshotPath() takes a name from fileName() and reserves it on disk, leaving an empty
 * file for its caller to fill.
 */
#include "screendraw/screen_drawing_exporter.h"

#include <algorithm>
#include <cmath>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>

#include "core/annotation_flattener.h"

namespace tolva {

std::optional<Rect> ScreenDrawingExporter::unionFrame(const std::vector<DisplaySnapshot>& snapshots) {
    if (snapshots.empty()) return std::nullopt;
    Rect u = snapshots.front().display.frame;
    for (const DisplaySnapshot& s : snapshots) u = u.united(s.display.frame);
    // Written as a negated test so that a NaN extent is refused too.
    if (!(u.width() > 0 && u.height() > 0)) return std::nullopt;
    return u;
}

std::optional<ScreenDrawingExporter::Composition> ScreenDrawingExporter::image(
    const std::vector<DisplaySnapshot>& snapshots, const AnnotationDocument& document) {
    const std::optional<Rect> u = unionFrame(snapshots);
    if (!u) return std::nullopt;
    double scale = 2;
    for (const DisplaySnapshot& s : snapshots) scale = std::max(scale, s.display.scale);
    const double w = std::round(u->width() * scale);
    const double h = std::round(u->height() * scale);
    // A 1920 x 1080 union at scale 2 gives 3840 x 2160. Testing before the casts keeps both values
    // within int.
    if (!(w > 0 && h > 0) || w > 32767 || h > 32767) return std::nullopt;
    QImage base(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    if (base.isNull()) return std::nullopt;
    base.setColorSpace(QColorSpace::SRgb);
    base.fill(Qt::black);
    {
        // The block ends the painter before the flattener is given the image.
        QPainter p(&base);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const DisplaySnapshot& s : snapshots) {
            // With the union's top at 1080, a display whose top is at 900 starts (1080 - 900) * 2
            // = 360 pixels down at scale 2.
            const Rect& f = s.display.frame;
            // Image rows run downward; model space runs upward.
            const QRectF target((f.minX() - u->minX()) * scale, (u->maxY() - f.maxY()) * scale,
                                f.width() * scale, f.height() * scale);
            p.drawImage(target, s.image);
        }
    }
    std::optional<QImage> flattened = AnnotationFlattener::flattenedImage(base, document);
    if (!flattened) return std::nullopt;
    return Composition{*flattened, QSizeF(u->width(), u->height())};
}

QString ScreenDrawingExporter::fileName(const QDateTime& when) {
    return QStringLiteral("Tarnwick Drawing ") +
           QLocale::c().toString(when, QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss")) + QStringLiteral(".png");
}

std::optional<QString> ScreenDrawingExporter::claimScreenshotPath(const QString& folder,
                                                                  const QDateTime& when) {
    const QString name = fileName(when);
    const QString base = name.chopped(4);
    const QDir dir(folder);
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = dir.filePath(
            n == 1 ? name : base + QLatin1Char(' ') + QString::number(n) + QStringLiteral(".png"));
        QFile file(candidate);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return candidate;
        // If nothing sits at the name, the open failed for another reason and further numbers
        // would not help. exists() follows links and reports a dangling one as absent, hence the
        // second test.
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tolva
