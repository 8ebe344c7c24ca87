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
    QImage out(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(devicePixelRatio);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    // The drawing's own colour is replaced by the tint; its coverage stays.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), tint);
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
