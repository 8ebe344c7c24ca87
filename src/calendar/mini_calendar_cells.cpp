/*
 * Draws the mini calendar's clickable cells: round day cells and rounded tiles for months or
 * years. Both are buttons that paint themselves completely, from values fixed at construction and
 * the button's own text. Only the day cell has changing state, the hover flag, which its enter and
 * leave events set before asking for a repaint.
 */
#include "calendar/mini_calendar_cells.h"

#include <QPainter>
#include <QPainterPath>

#include "support/tolva_theme.h"

namespace tolva {

MiniCalendarDayCell::MiniCalendarDayCell(const CalendarDay& day, const QString& accessibleTitle,
                                         QWidget* parent)
    : QAbstractButton(parent), day_(day) {
    // A click must not take the keyboard from the panel or its date field, where the controller
    // handles the keys.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(30);
    setAccessibleName(accessibleTitle);
    setAccessibleDescription(day.isToday      ? QStringLiteral("Today")
                             : day.isSelected ? QStringLiteral("Selected")
                                              : QString());
    setText(QString::number(day.day));
}

void MiniCalendarDayCell::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void MiniCalendarDayCell::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

void MiniCalendarDayCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = TolvaTheme::calendar();
    const QColor primary = palette().color(QPalette::WindowText);
    // A 30 by 30 square centred in the cell, whatever its size: a cell 40 wide and 30 high puts it
    // at x = 5, y = 0.
    const QRectF circle =
        QRectF(QPointF(0, 0), QSizeF(30, 30)).translated(QRectF(rect()).center() - QPointF(15, 15));
    QColor number = primary;
    bool semibold = false;
    // Selected beats today, and both beat hovering, so a selected today is drawn filled and the
    // pointer changes nothing on either.
    if (day_.isSelected) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(circle);
        number = Qt::white;
        semibold = true;
    } else if (day_.isToday) {
        p.setPen(QPen(accent, 1.25));
        p.setBrush(Qt::NoBrush);
        // Moves the outline in by half the 1.25 pen width, so its outer edge matches the filled
        // circle and isn't clipped in a cell of 30.
        p.drawEllipse(circle.adjusted(0.625, 0.625, -0.625, -0.625));
        number = accent;
        semibold = true;
    } else if (hovering_) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(primary, 0.08));
        p.drawEllipse(circle);
    }
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(semibold ? QFont::DemiBold : QFont::Normal);
    p.setFont(font);
    p.setPen(number);
    p.drawText(circle, Qt::AlignCenter, text());
}

MiniCalendarPickerCell::MiniCalendarPickerCell(const QString& text, bool current, int pixelSize,
                                               const QString& currentValue, QWidget* parent)
    : QAbstractButton(parent), current_(current), pixelSize_(pixelSize) {
    setText(text);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    if (current) setAccessibleDescription(currentValue);
}

// The height follows the font: a pixel size of 13 gives 41.
QSize MiniCalendarPickerCell::sizeHint() const { return {60, pixelSize_ + 24 + 4}; }

void MiniCalendarPickerCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = TolvaTheme::calendar();
    const QColor primary = palette().color(QPalette::WindowText);
    // Half a pixel inwards, so the 1-wide border covers whole pixels and stays inside the widget.
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(tile, 8, 8);
    p.fillPath(shape, current_ ? withAlpha(accent, 0.15) : withAlpha(primary, 0.05));
    p.setPen(QPen(current_ ? withAlpha(accent, 0.45) : withAlpha(primary, 0.06), 1));
    p.drawPath(shape);
    QFont font = this->font();
    font.setPixelSize(pixelSize_);
    font.setWeight(current_ ? QFont::DemiBold : QFont::Normal);
    p.setFont(font);
    p.setPen(current_ ? accent : primary);
    p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace tolva
