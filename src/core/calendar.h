#pragma once

#include <optional>

#include <QLocale>
#include <QTimeZone>

namespace tolva {

// The calendar a month grid and its titles follow: the Gregorian calendar with
// the user's first weekday, time zone and language.
struct Calendar {
    // 1 = Sunday, 2 = Monday, ... 7 = Saturday.
    int firstWeekday = 1;
    QTimeZone timeZone = QTimeZone::utc();
    // Names and formats; none follows the user's current locale.
    std::optional<QLocale> locale;

    // The user's calendar as the system settings give it now.
    static Calendar current();

    // The calendar's locale, else the user's current locale.
    QLocale effectiveLocale() const { return locale.value_or(QLocale()); }
};

}  // namespace tolva
