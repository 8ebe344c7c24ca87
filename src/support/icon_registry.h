#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace tolva {

// The program's own symbol icons, one drawing per symbol name (the names the
// menus, toolbars and actions use, such as "viewfinder" or "pencil.tip"),
// tinted when painted. A drawing is black ink; what it paints white over the
// ink is cut out of the symbol (the tick in "checkmark.circle.fill", the
// triangle in "play.rectangle.fill"), as are its transparent parts.
class IconRegistry {
public:
    IconRegistry() = delete;

    static bool contains(const QString& symbolName);
    static QStringList symbolNames();

    // The symbol at `size` logical pixels in `tint`; a null image when the
    // name is unknown.
    static QImage image(const QString& symbolName, QSize size, const QColor& tint,
                        qreal devicePixelRatio = 1);
    // `drawing` in `tint`: each pixel's ink (its coverage less its lightness)
    // becomes coverage in the tint, so white cut-outs and transparent parts
    // stay clear and the tint's own alpha is kept.
    static QImage tinted(const QImage& drawing, const QColor& tint);
    // The symbol tinted, for menus and buttons; a null icon when unknown.
    static QIcon icon(const QString& symbolName, const QColor& tint);
};

}  // namespace tolva
