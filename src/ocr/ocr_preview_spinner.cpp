/*
 * Draws a faint full ring with a stronger arc that an endless animation turns. The animation
 * writes `angle_` and asks for a repaint, and `paintEvent` places the arc from it.
 */
#include "ocr/ocr_preview_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

namespace tolva {

namespace {

constexpr int kTurnMilliseconds = 900;

}  // namespace

OcrPreviewSpinner::OcrPreviewSpinner(QWidget* parent) : QWidget(parent), color_(palette().color(QPalette::WindowText)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("Translating"));
}

void OcrPreviewSpinner::setColor(const QColor& color) {
    color_ = color;
    update();
}

void OcrPreviewSpinner::setSpinning(bool spinning) {
    // A repeated true must not get through: it would start a second animation writing the same
    // angle.
    if (spinning == spinning_) return;
    spinning_ = spinning;
    if (!spinning) {
        if (turn_) turn_->stop();
        return;
    }
    auto* turn = new QVariantAnimation(this);
    turn->setStartValue(0.0);
    turn->setEndValue(360.0);
    turn->setDuration(kTurnMilliseconds);
    turn->setLoopCount(-1);
    connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toDouble();
        update();
    });
    turn_ = turn;
    turn->start(QAbstractAnimation::DeleteWhenStopped);
}

void OcrPreviewSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double pen = std::max(1.5, width() / 8.0);
    const QRectF ring = QRectF(rect()).adjusted(pen / 2 + 0.5, pen / 2 + 0.5, -pen / 2 - 0.5, -pen / 2 - 0.5);
    QColor track = color_;
    track.setAlphaF(0.2);
    p.setPen(QPen(track, pen));
    p.drawEllipse(ring);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock, hence
    // the minus signs: at angle 0 the arc starts at 90 * 16, the top, and at angle 90 it starts at
    // 0, the right.
    p.setPen(QPen(color_, pen, Qt::SolidLine, Qt::RoundCap));
    // A quarter-and-a-bit of arc, turning clockwise.
    p.drawArc(ring, int((90 - angle_) * 16), -100 * 16);
}

}  // namespace tolva
