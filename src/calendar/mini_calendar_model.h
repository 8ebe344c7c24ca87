#pragma once

#include <functional>

#include <QDateTime>
#include <QList>
#include <QObject>

#include "calendar/mini_calendar_zoom.h"
#include "core/calendar.h"
#include "core/calendar_grid.h"

namespace tolva {

// The state behind the mini calendar: the displayed month, the selected day,
// the zoom and what counts as today. It stores nothing and knows no events.
class MiniCalendarModel final : public QObject {
    Q_OBJECT
public:
    // `clock` gives the current instant whenever the model is reset to today.
    MiniCalendarModel(Calendar calendar, std::function<QDateTime()> clock);

    const Calendar& calendar() const { return calendar_; }
    // The first instant of the displayed month's first day.
    const QDateTime& month() const { return month_; }
    const QDateTime& selectedDate() const { return selectedDate_; }
    MiniCalendarZoom zoom() const { return zoom_; }
    // Moves only with resetToToday(), so it stays put while the calendar is
    // left open over midnight.
    const QDateTime& today() const { return today_; }

    void setZoom(MiniCalendarZoom zoom);
    void resetToToday();
    void previousPage();
    void nextPage();
    void select(const QDateTime& date);
    void selectMonth(const QDateTime& firstOfMonth);
    void selectYear(int year);
    void jump(const QDateTime& date);

    CalendarCells days() const;
    // January to December of the displayed year, each the start of its first day.
    QList<QDateTime> monthsInYear() const;
    QString monthName(const QDateTime& date) const;
    // Twelve years: the one before the displayed decade, the decade, the one after.
    QList<int> decadeYears() const;
    // "2019–2030".
    QString decadeTitle() const;
    int displayedYear() const;
    int displayedMonth() const;

    // The start of the day `date` falls on, on the first of its month.
    static QDateTime firstOfMonth(const QDateTime& date, const Calendar& calendar);

signals:
    void changed();

private:
    QDate localDate(const QDateTime& instant) const;
    QDateTime startOfDay(const QDate& date) const;
    void shift(int months);

    Calendar calendar_;
    std::function<QDateTime()> clock_;
    QDateTime month_;
    QDateTime selectedDate_;
    MiniCalendarZoom zoom_ = MiniCalendarZoom::month;
    QDateTime today_;
};

}  // namespace tolva
