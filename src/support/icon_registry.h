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
// each drawn in a single colour and tinted when painted.
class IconRegistry {
public:
    IconRegistry() = delete;

    static bool contains(const QString& symbolName);
    static QStringList symbolNames();

    // The symbol at `size` logical pixels in `tint`; a null image when the
    // name is unknown.
    static QImage image(const QString& symbolName, QSize size, const QColor& tint,
                        qreal devicePixelRatio = 1);
    // The symbol tinted, for menus and buttons; a null icon when unknown.
    static QIcon icon(const QString& symbolName, const QColor& tint);
};

}  // namespace tolva
