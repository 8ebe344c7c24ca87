/*
 * Shows a symbol from IconRegistry in a fixed square, rendered for the screen's pixel ratio.
 */
#include "ui/symbol_label.h"

#include <QPixmap>

#include "support/icon_registry.h"

namespace tolva {

SymbolLabel::SymbolLabel(const QString& symbol, int size, const QColor& tint, QWidget* parent)
    : QLabel(parent), size_(size) {
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    setSymbol(symbol, tint);
}

void SymbolLabel::setSymbol(const QString& symbol, const QColor& tint) {
    const qreal dpr = devicePixelRatioF();
    QImage image = IconRegistry::image(symbol, QSize(size_, size_), tint, dpr);
    if (image.isNull()) {
        // Clears the old picture, which would otherwise stay when the new symbol has no image.
        setPixmap(QPixmap());
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // Lets a 26-pixel image at ratio 2 show as 13 logical pixels.
    pixmap.setDevicePixelRatio(dpr);
    setPixmap(pixmap);
}

}  // namespace tolva
