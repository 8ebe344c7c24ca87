/*
 * Draws a one-line message on a rounded plate and switches between letting clicks through and
 * running an action. The text set by setMessage() drives labelWidth(), but the panel does not
 * resize itself: whoever shows it sets the message first, then sizes the window from that width.
 * The translucent choice made at construction decides in both painting and resizing how the
 * corners are formed.
 */
#include "support/toast_panel.h"

#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "support/rounded_window.h"
#include "support/toast_layout.h"
#include "support/tolva_theme.h"

namespace tolva {

namespace {

constexpr double kCornerRadius = 9;
// The label's own inset on each side of its text.
constexpr int kLabelInset = 2;

QColor plateColor() {
    // Black blended 20 % toward the application colour, at 80 % opacity.
    const QColor app = TolvaTheme::appNS();
    // Blending from black leaves a fifth of each component: 0.62, 0.42, 0.96 become about 0.12,
    // 0.08, 0.19.
    QColor c = QColor::fromRgbF(0.2f * app.redF(), 0.2f * app.greenF(), 0.2f * app.blueF());
    c.setAlphaF(0.8f);
    return c;
}

QColor borderColor() {
    QColor c = TolvaTheme::appNS();
    c.setAlphaF(0.42f);
    return c;
}

}  // namespace

ToastPanel::ToastPanel(bool translucent)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                           Qt::X11BypassWindowManagerHint),
      translucent_(translucent) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Tarnwick"));
    resize(200, int(ToastLayout::kHeight));
}

QFont ToastPanel::labelFont() const {
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    return f;
}

void ToastPanel::setClickAction(std::function<void()> action) {
    const bool clickable = static_cast<bool>(action);
    clickAction_ = std::move(action);
    // The mouse attribute doubles as the record of the current state. Swapping one action for
    // another stops here, so the window flag is not touched and a visible toast stays up.
    if (clickable == !testAttribute(Qt::WA_TransparentForMouseEvents)) return;
    setAttribute(Qt::WA_TransparentForMouseEvents, !clickable);
    setWindowFlag(Qt::WindowTransparentForInput, !clickable);
    if (clickable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void ToastPanel::mousePressEvent(QMouseEvent* event) {
    // The action runs on the press, not the release; other buttons take the default handling.
    if (!clickAction_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The action may show another toast: it runs on a copy.
    const std::function<void()> action = clickAction_;
    action();
}

void ToastPanel::setMessage(const QString& message) {
    message_ = message;
    setAccessibleName(message);
    update();
}

int ToastPanel::labelWidth() const {
    // Rounding up keeps the last glyph from being elided: text 80.3 wide gives 81 + 4 = 85, and
    // the layout's padding makes the window 113.
    return int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(message_))) + 2 * kLabelInset;
}

void ToastPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The cut shape depends on the size, so it is made again after each resize.
    if (!translucent_) RoundedWindow::cutCorners(*this, QRectF(rect()), kCornerRadius);
}

void ToastPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (translucent_) RoundedWindow::clearToTransparent(p, rect());
    // The half-pixel inset centres the 1-wide border on whole pixels, keeping it sharp and inside
    // the window.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = plateColor();
    if (!translucent_) fill.setAlphaF(1.0f);
    p.setPen(QPen(borderColor(), 1));
    p.setBrush(fill);
    p.drawPath(RoundedWindow::plate(bounds, kCornerRadius));

    // The label: 17 pt high, 7 pt above the bottom edge, inset 14 pt.
    const QRectF label(ToastLayout::kHorizontalPadding, height() - 7 - 17,
                       width() - 2 * ToastLayout::kHorizontalPadding, 17);
    p.setFont(labelFont());
    p.setPen(Qt::white);
    // Shortens the text only when the window is narrower than labelWidth() asked for.
    const QString shown = QFontMetricsF(labelFont()).elidedText(message_, Qt::ElideRight, label.width());
    p.drawText(label, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

}  // namespace tolva
