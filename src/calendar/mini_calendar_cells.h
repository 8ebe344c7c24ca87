#pragma once

#include <QAbstractButton>
#include <QDateTime>

#include "core/calendar_day.h"

namespace tolva {

// One day of the month grid: a circle filled for the selected day, outlined
// for today, faintly filled under the pointer.
class MiniCalendarDayCell final : public QAbstractButton {
public:
    MiniCalendarDayCell(const CalendarDay& day, const QString& accessibleTitle, QWidget* parent = nullptr);

    const CalendarDay& day() const { return day_; }
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    CalendarDay day_;
    bool hovering_ = false;
};

// A month (year zoom) or a year (decade zoom) in a rounded tile; the
// displayed one is tinted.
class MiniCalendarPickerCell final : public QAbstractButton {
public:
    MiniCalendarPickerCell(const QString& text, bool current, int pixelSize, const QString& currentValue,
                           QWidget* parent = nullptr);

    bool isCurrent() const { return current_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool current_;
    int pixelSize_;
};

}  // namespace tolva
