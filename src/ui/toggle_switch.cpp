/*
 * Draws a checkable button as a switch from its checked, enabled and focus state. QAbstractButton
 * handles clicks and keys and holds the state, so nothing is stored here.
 */
#include "ui/toggle_switch.h"

#include <QPainter>

namespace tolva {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const { return {38, 22}; }

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Half the height makes the ends round: a widget of 38 by 22 has a track of 36 by 20 and a
    // radius of 10.
    const qreal r = track.height() / 2;
    QColor off = palette().color(QPalette::WindowText);
    off.setAlphaF(0.18f);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? palette().color(QPalette::Highlight) : off);
    // Set before the first shape, so track, knob and focus ring all fade together.
    if (!isEnabled()) p.setOpacity(0.5);
    p.drawRoundedRect(track, r, r);
    const qreal knob = track.height() - 4;
    // At that size the knob is 16 wide and its left edge moves from 3 (off) to 19 (on), 2 pixels
    // inside the track.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        p.drawRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), r, r);
    }
}

}  // namespace tolva
