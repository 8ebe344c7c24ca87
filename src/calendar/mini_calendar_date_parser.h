#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "core/calendar.h"

namespace tolva {

// Reads a date typed into the mini calendar's jump field, taken as the start
// of that day in the calendar's zone:
// - an internet date-time ("2026-03-14T09:30:00Z");
// - an ISO date ("2026-03-14", also "2026/03/14"), in any locale;
// - three numbers in the order of the calendar locale's short date
//   ("14.03.2026" or "14/3/2026" day first, "3/14/2026" month first), the
//   year written out in four digits, separated by '/', '.' or '-';
// - a written-out date in English ("March 14, 2026", "Mar 14, 2026") or in
//   the locale's own long or short form.
class MiniCalendarDateParser {
public:
    MiniCalendarDateParser() = delete;

    static std::optional<QDateTime> parse(const QString& text, const Calendar& calendar);

    // The numeric form the locale reads, "DD/MM/YYYY", "MM/DD/YYYY" or
    // "DD.MM.YYYY", for a hint beside the field.
    static QString numericPattern(const Calendar& calendar);

    // One line saying why `text` was not read and what would be.
    static QString problem(const QString& text, const Calendar& calendar);
};

}  // namespace tolva
