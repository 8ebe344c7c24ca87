/*
 * Keeps one displayed month and one selected day in step. Instants are turned into local dates in
 * the calendar's zone, changed with date arithmetic and turned back into the start of a day.
 * Paging takes the selection along with the page, while picking a day, month or year takes the
 * page to the selection. Each change writes its fields first and emits changed() last, so a
 * directly connected slot reads a finished state.
 */
#include "calendar/mini_calendar_model.h"

#include <algorithm>

namespace tolva {

MiniCalendarModel::MiniCalendarModel(Calendar calendar, std::function<QDateTime()> clock)
    : calendar_(std::move(calendar)), clock_(std::move(clock)) {
    today_ = clock_();
    month_ = firstOfMonth(today_, calendar_);
    selectedDate_ = today_;
}

QDate MiniCalendarModel::localDate(const QDateTime& instant) const {
    return instant.toTimeZone(calendar_.timeZone).date();
}

QDateTime MiniCalendarModel::startOfDay(const QDate& date) const {
    return date.startOfDay(calendar_.timeZone);
}

QDateTime MiniCalendarModel::firstOfMonth(const QDateTime& date, const Calendar& calendar) {
    // The zone decides the month: 2026-03-01T02:00Z is still 28 February in New York, so the
    // result there is the start of 1 February. If no valid start can be formed, the input comes
    // back unchanged.
    const QDate local = date.toTimeZone(calendar.timeZone).date();
    const QDate first(local.year(), local.month(), 1);
    if (!first.isValid()) return date;
    const QDateTime start = first.startOfDay(calendar.timeZone);
    return start.isValid() ? start : date;
}

void MiniCalendarModel::setZoom(MiniCalendarZoom zoom) {
    zoom_ = zoom;
    emit changed();
}

void MiniCalendarModel::resetToToday() {
    today_ = clock_();
    month_ = firstOfMonth(today_, calendar_);
    selectedDate_ = today_;
    zoom_ = MiniCalendarZoom::month;
    emit changed();
}

void MiniCalendarModel::previousPage() {
    shift(zoom_ == MiniCalendarZoom::month ? -1 : zoom_ == MiniCalendarZoom::year ? -12 : -120);
}

void MiniCalendarModel::nextPage() {
    shift(zoom_ == MiniCalendarZoom::month ? 1 : zoom_ == MiniCalendarZoom::year ? 12 : 120);
}

// The selection follows the page, keeping its day where the target month
// has it and taking the month's last day otherwise.
void MiniCalendarModel::shift(int months) {
    const QDate target = localDate(month_).addMonths(months);
    // A target beyond the dates QDate can hold leaves the page as it is and emits nothing.
    if (!target.isValid()) return;
    const int day = localDate(selectedDate_).day();
    const QDate first(target.year(), target.month(), 1);
    month_ = startOfDay(first);
    // From 31 January 2026 one page on selects 28 February, and the next 28 March: the shortened
    // day is what later pages start from.
    const QDate selected(target.year(), target.month(), std::clamp(day, 1, first.daysInMonth()));
    const QDateTime start = startOfDay(selected);
    selectedDate_ = start.isValid() ? start : month_;
    emit changed();
}

void MiniCalendarModel::select(const QDateTime& date) {
    selectedDate_ = date;
    const QDate d = localDate(date), m = localDate(month_);
    // A day within the displayed month leaves month_ untouched; any other turns the page to its
    // own month.
    if (d.year() != m.year() || d.month() != m.month()) month_ = firstOfMonth(date, calendar_);
    zoom_ = MiniCalendarZoom::month;
    emit changed();
}

void MiniCalendarModel::selectMonth(const QDateTime& date) {
    const QDate target = localDate(firstOfMonth(date, calendar_));
    const int day = localDate(selectedDate_).day();
    // With the 31st selected, picking April selects 30 April.
    const QDate chosen(target.year(), target.month(), std::clamp(day, 1, target.daysInMonth()));
    QDateTime next = startOfDay(chosen);
    if (!next.isValid()) next = startOfDay(target);
    selectedDate_ = next;
    month_ = firstOfMonth(next, calendar_);
    zoom_ = MiniCalendarZoom::month;
    emit changed();
}

void MiniCalendarModel::selectYear(int year) {
    const QDate selected = localDate(selectedDate_);
    // No clamping: a 29 February in a year without one rolls over into
    // March, as calendars do with a day the month lacks.
    const QDate rolled = QDate(year, selected.month(), 1).addDays(selected.day() - 1);
    // 29 February 2024 taken to 2025 is 1 February plus 28 days, so 1 March. That is why month_ is
    // worked out from the result below and not from the month selected before.
    QDateTime next = rolled.isValid() ? startOfDay(rolled) : QDateTime();
    if (!next.isValid()) next = month_;
    selectedDate_ = next;
    month_ = firstOfMonth(next, calendar_);
    zoom_ = MiniCalendarZoom::year;
    emit changed();
}

void MiniCalendarModel::jump(const QDateTime& date) {
    selectedDate_ = date;
    month_ = firstOfMonth(date, calendar_);
    zoom_ = MiniCalendarZoom::month;
    emit changed();
}

CalendarCells MiniCalendarModel::days() const {
    return CalendarGrid::days(month_, selectedDate_, calendar_, today_);
}

QList<QDateTime> MiniCalendarModel::monthsInYear() const {
    QList<QDateTime> months;
    const int year = displayedYear();
    for (int m = 1; m <= 12; ++m) {
        const QDateTime start = startOfDay(QDate(year, m, 1));
        if (start.isValid()) months.append(start);
    }
    return months;
}

QString MiniCalendarModel::monthName(const QDateTime& date) const {
    const int month = localDate(date).month();
    // An invalid date has month 0 and so gets an empty name.
    if (month < 1 || month > 12) return QString();
    return calendar_.effectiveLocale().standaloneMonthName(month, QLocale::LongFormat);
}

int MiniCalendarModel::displayedYear() const { return localDate(month_).year(); }

int MiniCalendarModel::displayedMonth() const { return localDate(month_).month(); }

QList<int> MiniCalendarModel::decadeYears() const {
    const int year = displayedYear();
    // Rounds down to the decade, for negative years too: 2026 gives 2020 and the list 2019 to
    // 2030, while -3 has the remainder 7 and gives -10.
    const int start = year - ((year % 10) + 10) % 10;
    QList<int> years;
    for (int y = start - 1; y <= start + 10; ++y) years.append(y);
    return years;
}

QString MiniCalendarModel::decadeTitle() const {
    const QList<int> years = decadeYears();
    return QString::number(years.first()) + QChar(0x2013) + QString::number(years.last());
}

}  // namespace tolva
