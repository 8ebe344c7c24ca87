#pragma once

#include <array>
#include <optional>

#include <QDateTime>
#include <QStringList>

#include "core/calendar.h"
#include "core/calendar_day.h"

namespace tolva {

// Six weeks of seven cells; an empty cell stands before the first or after the
// last day of the month.
using CalendarCells = std::array<std::optional<CalendarDay>, 42>;

// The mini calendar's month layout and titles.
class CalendarGrid {
public:
    CalendarGrid() = delete;

    // The month that contains `date` (in the calendar's time zone): blanks up
    // to the first day's weekday counted from the calendar's first weekday,
    // then the days, then blanks. A date that cannot be placed gives 42
    // blanks. Today's and the selected date's cells carry their flags.
    static CalendarCells days(const QDateTime& date, const QDateTime& selected, const Calendar& calendar,
                              const QDateTime& today);

    // The short weekday names in display order, starting at the first weekday.
    static QStringList weekdaySymbols(const Calendar& calendar);

    // Month and year in the locale's own order and wording ("March 2025",
    // "2025年3月").
    static QString monthTitle(const QDateTime& date, const Calendar& calendar);

    // The date in the locale's full style, without time ("Tuesday, March 4,
    // 2025" in US English).
    static QString selectedTitle(const QDateTime& date, const Calendar& calendar);
};

}  // namespace tolva
