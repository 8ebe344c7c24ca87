/*
 * Draws a label as a key: the constructor sets the font, the margins and a size fixed to the text,
 * and paintEvent lays the rounded shape down before QLabel draws the text over it.
 */
#include "ui/key_cap.h"

#include <QPainter>
#include <QPainterPath>

#include "support/tolva_theme.h"
#include "ui/tinted_gradient.h"

namespace tolva {

KeyCap::KeyCap(const QString& text, QWidget* parent) : QLabel(text, parent) {
    QFont font = this->font();
    font.setWeight(QFont::Medium);
    setFont(font);
    setContentsMargins(8, 3, 8, 3);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Built once from the constructor's text; a later setText() would leave it unchanged.
    setAccessibleName(QStringLiteral("Keyboard shortcut ") + text);
}

void KeyCap::paintEvent(QPaintEvent* event) {
    {
        // Confined to its own block because Qt allows one active painter per widget, and
        // QLabel::paintEvent opens another.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A one-pixel line is centred on its path, so the half-pixel inset keeps the whole border
        // inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(r, 5, 5);
        p.fillPath(shape, palette().color(QPalette::Base));
        p.fillPath(shape, tintedGradient(r, TolvaTheme::app(), 0.08));
        p.setPen(QPen(withOpacity(TolvaTheme::app(), 0.22), 1));
        p.drawPath(shape);
    }
    QLabel::paintEvent(event);
}

}  // namespace tolva
