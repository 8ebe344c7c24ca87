/*
 * Paints a row of dots from a count and a current index. setCurrent() stores the index, renames
 * the widget for screen readers and asks for the repaint that shows the change.
 */
#include "ui/step_indicator.h"

#include <QPainter>

#include "support/tolva_theme.h"
#include "ui/tinted_gradient.h"

namespace tolva {

StepIndicator::StepIndicator(int count, QWidget* parent) : QWidget(parent), count_(count) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCurrent(0);
}

QColor StepIndicator::stepColor(int step) {
    if (step == 0) return TolvaTheme::app();
    if (step == 1) return TolvaTheme::capture();
    return TolvaTheme::windows();
}

void StepIndicator::setCurrent(int current) {
    current_ = current;
    // The index starts at 0 but is announced from 1: setCurrent(0) with three steps gives "Step 1
    // of 3".
    setAccessibleName(QStringLiteral("Step %1 of %2").arg(current + 1).arg(count_));
    update();
}

// Dots are 7 wide with gaps of 6, so three need 21 + 12 = 33. The max() keeps a count of 0 from
// giving a negative gap.
QSize StepIndicator::sizeHint() const { return {count_ * 7 + std::max(count_ - 1, 0) * 6, 7}; }

void StepIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal y = (height() - 7) / 2.0;
    for (int i = 0; i < count_; ++i) {
        p.setBrush(i == current_ ? stepColor(i)
                                 : withOpacity(palette().color(QPalette::PlaceholderText), 0.3));
        // 13 is dot plus gap and must agree with sizeHint(): the third dot spans 26 to 33.
        p.drawEllipse(QRectF(i * 13, y, 7, 7));
    }
}

}  // namespace tolva
