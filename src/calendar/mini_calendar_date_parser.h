#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "core/calendar.h"

namespace tolva {

// Reads a date typed into the mini calendar's jump field: an internet
// date-time ("2026-03-14T09:30:00Z"), else one of a few fixed English forms
// ("2026-03-14", "2026/03/14", "3/14/2026", "03/14/2026", "March 14, 2026",
// "Mar 14, 2026"), taken as the start of that day in the calendar's zone.
class MiniCalendarDateParser {
public:
    MiniCalendarDateParser() = delete;

    static std::optional<QDateTime> parse(const QString& text, const Calendar& calendar);
};

}  // namespace tolva
