/*
 * Paints an antialiased, borderless dot centred in the widget, sized afresh from the current width
 * at each paint.
 */
#include "pins/pin_dot_view.h"

#include <algorithm>

#include <QPainter>

#include "support/tolva_theme.h"

namespace tolva {

PinDotView::PinDotView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

// Height is not considered: a width of 4 gives 4, a width of 20 gives 6.
double PinDotView::diameter() const { return std::min<double>(width(), kMaximumDiameter); }

void PinDotView::paintEvent(QPaintEvent*) {
    const double d = diameter();
    if (d <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(TolvaTheme::pinsNS());
    p.drawEllipse(QRectF(QPointF(width() / 2.0 - d / 2, height() / 2.0 - d / 2), QSizeF(d, d)));
}

}  // namespace tolva
