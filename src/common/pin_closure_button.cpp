/*
 * Draws and runs a small flat button. Both constructors store the closure, fix the size and go
 * through configure(); from then on an empty symbol_ marks a text button, for the size hint as
 * well as for painting. A click reaches the closure through invoke(). Changes of symbol, tint or
 * hover only store state and ask for a repaint, in which paintEvent() works out the colours.
 */
#include "common/pin_closure_button.h"

#include <algorithm>

#include <QPainter>

#include "support/icon_registry.h"

namespace tolva {

namespace {

// The drawing of a symbol inside the 24 pt button.
constexpr int kGlyphSide = 16;
constexpr double kHighlightRadius = 5;

}  // namespace

PinClosureButton::PinClosureButton(const QString& symbol, const QString& label, Action onPress,
                                   QWidget* parent)
    : QAbstractButton(parent), onPress_(std::move(onPress)) {
    setGeometry(0, 0, kIconSide, kHeight);
    configure(label);
    setSymbol(symbol);
}

PinClosureButton::PinClosureButton(const Title& title, const QString& label, Action onPress, QWidget* parent)
    : QAbstractButton(parent), onPress_(std::move(onPress)) {
    setGeometry(0, 0, kTitleWidth, kHeight);
    configure(label);
    setText(title.text);
}

// Runs once, from the constructor; a second call would connect the click again and run the closure
// twice for each press.
void PinClosureButton::configure(const QString& label) {
    connect(this, &QAbstractButton::clicked, this, &PinClosureButton::invoke);
    tint_ = labelColor();
    // A click must not take the focus from the view the user works in; Tab
    // still reaches the button.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setLabel(label);
}

void PinClosureButton::invoke() {
    // Calling an empty std::function throws, so a button without a closure lets the click pass.
    if (onPress_) onPress_();
}

void PinClosureButton::setSymbol(const QString& symbol) {
    // After a fallback symbol() returns the fallback's name, not the name that was asked for.
    symbol_ = IconRegistry::contains(symbol) ? symbol : kFallbackSymbol;
    update();
}

void PinClosureButton::setLabel(const QString& label) {
    setToolTip(label);
    setAccessibleName(label);
}

void PinClosureButton::setContentTintColor(const QColor& tint) {
    if (tint_ == tint) return;
    tint_ = tint;
    update();
}

QSize PinClosureButton::sizeHint() const {
    return symbol_.isEmpty() ? QSize(kTitleWidth, kHeight) : QSize(kIconSide, kHeight);
}

QColor PinClosureButton::labelColor() { return QColor::fromRgbF(0.1f, 0.1f, 0.12f, 0.88f); }

void PinClosureButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PinClosureButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PinClosureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    // A soft highlight under the pointer, stronger while pressed.
    if (isEnabled() && (isDown() || hovered_)) {
        QColor wash = labelColor();
        // Replaces the label colour's own alpha of 0.88, so the wash stays equally faint whatever
        // the tint is.
        wash.setAlphaF(isDown() ? 0.16f : 0.08f);
        p.setPen(Qt::NoPen);
        p.setBrush(wash);
        p.drawRoundedRect(box, kHighlightRadius, kHighlightRadius);
    }

    // The tint's own alpha is scaled, not replaced: the default 0.88 becomes about 0.31 when
    // disabled and about 0.62 while pressed.
    QColor ink = tint_;
    if (!isEnabled())
        ink.setAlphaF(ink.alphaF() * 0.35f);
    else if (isDown())
        ink.setAlphaF(ink.alphaF() * 0.7f);

    if (!symbol_.isEmpty()) {
        // Scaled down only: a button smaller than the drawing shrinks it.
        const int side = std::min({kGlyphSide, width(), height()});
        const QImage glyph = IconRegistry::image(symbol_, QSize(side, side), ink, devicePixelRatioF());
        // Dividing by 2.0 keeps the half point of an odd remainder: width 23 and side 16 give 3.5.
        const QPointF at((width() - side) / 2.0, (height() - side) / 2.0);
        p.drawImage(at, glyph);
    } else {
        p.setPen(ink);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

    if (hasFocus()) {
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.8f);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        // The pen is 2 wide and straddles its path, so an inset of 1 puts the ring's outer edge on
        // the widget's border and nothing is cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kHighlightRadius, kHighlightRadius);
    }
}

}  // namespace tolva
