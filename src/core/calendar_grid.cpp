/*
 * Lays out a month as 42 cells and words its titles. The layout first turns the instants into
 * dates in the calendar's zone, so the month, today and the selection are compared as dates and
 * not as moments. Titles go through ICU, and when that gives an empty string, Qt's own locale
 * formatting takes over.
 */
#include "core/calendar_grid.h"

#include <algorithm>
#include <memory>

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/ustring.h>

namespace tolva {

namespace {

constexpr int kCellCount = 42;

// An invalid instant gives a null date, which equals no cell's date, so an invalid selection marks
// nothing.
QDate localDate(const QDateTime& instant, const QTimeZone& timeZone) {
    if (!instant.isValid()) return {};
    return instant.toTimeZone(timeZone).date();
}

// Qt numbers Monday = 1 ... Sunday = 7; the grid counts Sunday = 1.
int sundayBasedWeekday(const QDate& date) { return date.dayOfWeek() % 7 + 1; }

std::u16string toU16(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}

// The locale's data as ICU names it, always with the Gregorian calendar the
// grid uses.
QByteArray icuLocaleId(const QLocale& locale) {
    // The C locale's name is not a language code, so ICU gets its POSIX locale instead.
    const QString name = locale.language() == QLocale::C ? QStringLiteral("en_US_POSIX") : locale.name();
    // Without the keyword a Thai locale would show Buddhist years, 2568 for 2025.
    return name.toLatin1() + "@calendar=gregorian";
}

struct DateFormatCloser {
    void operator()(UDateFormat* f) const { udat_close(f); }
};
struct PatternGeneratorCloser {
    void operator()(UDateTimePatternGenerator* g) const { udatpg_close(g); }
};

QString formatWith(UDateFormat* format, const QDateTime& date) {
    UErrorCode status = U_ZERO_ERROR;
    UChar buffer[256];
    const int32_t length =
        udat_format(format, UDate(date.toMSecsSinceEpoch()), buffer, 256, nullptr, &status);
    // On overflow ICU reports a failure and the length it needed. Exactly 256 units fit without a
    // terminator, which gives only a warning; the text is still usable because its length is
    // passed on.
    if (U_FAILURE(status) || length <= 0 || length > 256) return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
}

// Formats the date with ICU in the calendar's zone and locale: a skeleton
// made into the locale's pattern, or a fixed date style.
QString icuFormat(const QDateTime& date, const Calendar& calendar, const char16_t* skeleton,
                  UDateFormatStyle dateStyle) {
    const QByteArray locale = icuLocaleId(calendar.effectiveLocale());
    const std::u16string zone = toU16(QString::fromLatin1(calendar.timeZone.id()));
    UErrorCode status = U_ZERO_ERROR;
    std::u16string pattern;
    if (skeleton) {
        std::unique_ptr<UDateTimePatternGenerator, PatternGeneratorCloser> generator(
            udatpg_open(locale.constData(), &status));
        if (U_FAILURE(status)) return {};
        UChar buffer[128];
        const int32_t length = udatpg_getBestPattern(
            generator.get(), reinterpret_cast<const UChar*>(skeleton), -1, buffer, 128, &status);
        if (U_FAILURE(status) || length <= 0 || length > 128) return {};
        // Copied out because the buffer ends with this block, while udat_open still needs the
        // pattern.
        pattern.assign(reinterpret_cast<const char16_t*>(buffer), length);
    }
    // The first style is the time's: UDAT_NONE leaves the time out of a fixed date style, while
    // UDAT_PATTERN makes ICU read the pattern arguments.
    std::unique_ptr<UDateFormat, DateFormatCloser> format(
        udat_open(skeleton ? UDAT_PATTERN : UDAT_NONE, skeleton ? UDAT_PATTERN : dateStyle,
                  locale.constData(), reinterpret_cast<const UChar*>(zone.data()), int32_t(zone.size()),
                  skeleton ? reinterpret_cast<const UChar*>(pattern.data()) : nullptr,
                  skeleton ? int32_t(pattern.size()) : 0, &status));
    if (U_FAILURE(status)) return {};
    return formatWith(format.get(), date);
}

}  // namespace

CalendarCells CalendarGrid::days(const QDateTime& date, const QDateTime& selected, const Calendar& calendar,
                                 const QDateTime& today) {
    CalendarCells cells;
    const QDate inMonth = localDate(date, calendar.timeZone);
    const QDate first(inMonth.year(), inMonth.month(), 1);
    if (!inMonth.isValid() || !first.isValid()) return cells;
    const int dayCount = first.daysInMonth();
    if (dayCount <= 0) return cells;

    const QDate todayDate = localDate(today, calendar.timeZone);
    const QDate selectedDate = localDate(selected, calendar.timeZone);
    // The blanks before day 1. March 2025 starts on a Saturday, weekday 7: weeks from Sunday (1)
    // give 6, weeks from Monday (2) give 5. When day 1 is a Sunday and weeks start on Monday, 1 -
    // 2 is -1, and the added 7 turns it into 6.
    const int leading = (((sundayBasedWeekday(first) - calendar.firstWeekday) % 7) + 7) % 7;

    int position = leading;
    // At most 6 blanks and 31 days take 37 cells, so a month always fits.
    for (int day = 1; day <= dayCount && position < kCellCount; ++day, ++position) {
        const QDate cellDate = first.addDays(day - 1);
        // The start of the day is asked for because a clock change can skip midnight in some
        // zones. A day without a valid start leaves its cell blank, and position still advances,
        // so later days keep their columns.
        const QDateTime start = cellDate.startOfDay(calendar.timeZone);
        if (!start.isValid()) continue;
        cells[position] = CalendarDay{start, day, cellDate == todayDate, cellDate == selectedDate};
    }
    return cells;
}

QStringList CalendarGrid::weekdaySymbols(const Calendar& calendar) {
    const QLocale locale = calendar.effectiveLocale();
    QStringList symbols{locale.dayName(Qt::Sunday, QLocale::ShortFormat)};
    for (int day = Qt::Monday; day <= Qt::Saturday; ++day)
        symbols << locale.dayName(day, QLocale::ShortFormat);
    // Rotates the Sunday-first list: firstWeekday 2 gives start 1, so Monday leads and Sunday goes
    // last. The clamp keeps a weekday out of range inside the list: 0 acts as 1, and 9 as 7.
    const qsizetype start = std::clamp<qsizetype>(calendar.firstWeekday - 1, 0, symbols.size() - 1);
    return symbols.mid(start) + symbols.first(start);
}

QString CalendarGrid::monthTitle(const QDateTime& date, const Calendar& calendar) {
    // A skeleton only names the wanted fields; their order comes from the locale. The fallback
    // below has a fixed order.
    const QString title = icuFormat(date, calendar, u"MMMMyyyy", UDAT_NONE);
    if (!title.isEmpty()) return title;
    return calendar.effectiveLocale().toString(localDate(date, calendar.timeZone),
                                               QStringLiteral("MMMM yyyy"));
}

QString CalendarGrid::selectedTitle(const QDateTime& date, const Calendar& calendar) {
    const QString title = icuFormat(date, calendar, nullptr, UDAT_FULL);
    if (!title.isEmpty()) return title;
    return calendar.effectiveLocale().toString(localDate(date, calendar.timeZone), QLocale::LongFormat);
}

}  // namespace tolva
