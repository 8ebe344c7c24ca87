#pragma once

#include <QDateTime>

namespace tolva {

// One filled cell of a month grid. Its identity is its date.
struct CalendarDay {
    // The start of the day in the grid's time zone.
    QDateTime date;
    // The day of the month, from 1.
    int day = 0;
    bool isToday = false;
    bool isSelected = false;

    const QDateTime& id() const { return date; }

    friend bool operator==(const CalendarDay&, const CalendarDay&) = default;
};

}  // namespace tolva
