/*
 * Draws the SVG icons stored under :/icons in a chosen colour. image() renders the drawing on a
 * transparent canvas and passes it to tinted(), which takes the dark ink as coverage and paints it
 * with the tint; icon() gathers such images in several sizes. A name that contains() rejects gives
 * an empty image or icon.
 */
#include "support/icon_registry.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace tolva {

namespace {

QString resourcePath(const QString& symbolName) {
    return QStringLiteral(":/icons/") + symbolName + QStringLiteral(".svg");
}

}  // namespace

bool IconRegistry::contains(const QString& symbolName) {
    // A slash is refused so that a lookup stays directly in the icon folder, the same level
    // symbolNames() lists.
    return !symbolName.isEmpty() && !symbolName.contains(u'/') && QFile::exists(resourcePath(symbolName));
}

QStringList IconRegistry::symbolNames() {
    QStringList names;
    for (const QString& file :
         QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files))
        names << file.chopped(4);
    return names;
}

QImage IconRegistry::image(const QString& symbolName, QSize size, const QColor& tint,
                           qreal devicePixelRatio) {
    if (!contains(symbolName) || size.isEmpty()) return {};
    QSvgRenderer renderer(resourcePath(symbolName));
    if (!renderer.isValid()) return {};
    // The canvas is measured in device pixels: 16 by 16 at ratio 2 makes 32 by 32. With the ratio
    // set before painting starts, the drawing below still uses logical coordinates from 0 to 16.
    QImage out(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(devicePixelRatio);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    p.end();
    return tinted(out, tint);
}

QImage IconRegistry::tinted(const QImage& drawing, const QColor& tint) {
    QImage out = drawing.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb colour = tint.rgba();
    const int tintAlpha = qAlpha(colour);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb pixel = line[x];
            // Premultiplied: black ink at coverage a is (0, 0, 0, a), a white
            // cut-out over it (a, a, a, a); what is left of the ink is a minus
            // the lightness, so anti-aliased edges between the two blend too.
            const int ink = qMax(0, qAlpha(pixel) - qGray(qRed(pixel), qGreen(pixel), qBlue(pixel)));
            // Black at coverage 128 under a tint of alpha 128 gives 128 * 128 / 255 = 64. The
            // tint's channels are not premultiplied, so each is scaled by this alpha to suit the
            // image format: red 255 becomes 64.
            const int alpha = ink * tintAlpha / 255;
            line[x] = qRgba(qRed(colour) * alpha / 255, qGreen(colour) * alpha / 255,
                            qBlue(colour) * alpha / 255, alpha);
        }
    }
    return out;
}

QIcon IconRegistry::icon(const QString& symbolName, const QColor& tint) {
    if (!contains(symbolName)) return {};
    QIcon icon;
    for (int side : {16, 24, 32, 48})
        for (qreal dpr : {1.0, 2.0})
            icon.addPixmap(QPixmap::fromImage(image(symbolName, QSize(side, side), tint, dpr)));
    return icon;
}

}  // namespace tolva
