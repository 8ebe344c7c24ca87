#include "core/calendar.h"

namespace tolva {

Calendar Calendar::current() {
    const QLocale locale;
    // Qt counts Monday = 1 ... Sunday = 7.
    const int firstWeekday = int(locale.firstDayOfWeek()) % 7 + 1;
    return Calendar{firstWeekday, QTimeZone::systemTimeZone(), locale};
}

}  // namespace tolva
