#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "core/calendar.h"

namespace tolva {

// Reads a date typed into the mini calendar's jump field. The forms are fixed,
// whatever the locale, so that one typed date always means the same day:
// - an internet date-time ("2026-03-14T09:30:00Z", "…T09:30:00+01:00"),
//   returned as that instant;
// - "2026-03-14", "2026/03/14", "3/14/2026", "03/14/2026" (month first),
//   "March 14, 2026", "Mar 14, 2026" (English month names), each taken as the
//   start of that day in the calendar's zone.
// Anything else ("14.03.2026", "14/3/2026", "26-03-14") is no date.
class MiniCalendarDateParser {
public:
    MiniCalendarDateParser() = delete;

    static std::optional<QDateTime> parse(const QString& text, const Calendar& calendar);
};

}  // namespace tolva
