/*
 * Checks the month grid and its titles for many months, first weekdays, locales and time zones.
 * CalendarGrid::days takes a moment in the wanted month, the selected date, a Calendar and today,
 * and gives cells that are either blank or a day. The small builders make dates and calendars, and
 * layoutOf turns a grid into three counts that a table can list. Dates near midnight show that the
 * calendar's time zone, and not that of the date passed in, decides which day is meant.
 */
#include <gtest/gtest.h>
#include <QLocale>
#include <QTimeZone>

#include "core/calendar_grid.h"
#include "qt_printers.h"

namespace tolva {
namespace {

// Noon UTC by default, well away from midnight, so tests that do not care about time zones stay on
// the intended day.
QDateTime at(int y, int m, int d, int hh = 12, int mm = 0, const QTimeZone& zone = QTimeZone::utc()) {
    return QDateTime(QDate(y, m, d), QTime(hh, mm), zone);
}

// The locale is set explicitly, so titles and symbols do not depend on the machine running the
// test.
Calendar gregorian(int firstWeekday, const QTimeZone& zone = QTimeZone::utc(), const char* locale = "en_US") {
    return Calendar{firstWeekday, zone, QLocale(QString::fromLatin1(locale))};
}

struct Layout {
    int leading = 0;
    int days = 0;
    int trailing = 0;
};

// Reads the grid back as blanks, consecutive days from 1, blanks.
Layout layoutOf(const CalendarCells& cells) {
    Layout layout;
    std::size_t i = 0;
    while (i < cells.size() && !cells[i]) ++layout.leading, ++i;
    while (i < cells.size() && cells[i]) {
        // Each filled cell must carry the next number, so a repeated or skipped day fails here
        // even when the count is right. EXPECT is used because ASSERT cannot leave a function that
        // returns a value.
        EXPECT_EQ(cells[i]->day, layout.days + 1) << "at " << i;
        ++layout.days, ++i;
    }
    while (i < cells.size() && !cells[i]) ++layout.trailing, ++i;
    // The three loops cover the whole grid only if the days form one unbroken block; otherwise i
    // stops short of the end.
    EXPECT_EQ(i, cells.size()) << "a day after the trailing blanks";
    return layout;
}

TEST(CalendarGridTest, MonthsStartingOnEachWeekdayForEachFirstWeekday) {
    struct Case {
        int year, month;
        int firstWeekday;  // 1 = Sunday
        int leading, days, trailing;
    };
    // Leading blanks are the steps from the first weekday to the weekday of the 1st. With Saturday
    // as 7 and Monday as 2, March 2025 has 7 - 2 = 5. Every row adds up to 42 cells, six full
    // weeks: 5 + 31 + 6.
    const Case cases[] = {
        // March 2025 starts on a Saturday.
        {2025, 3, 1, 6, 31, 5},
        {2025, 3, 2, 5, 31, 6},
        {2025, 3, 7, 0, 31, 11},
        // Each weekday as the first of the month, Sunday first and Monday first.
        {2025, 6, 1, 0, 30, 12},  // Sunday
        {2025, 9, 1, 1, 30, 11},  // Monday
        {2025, 4, 1, 2, 30, 10},  // Tuesday
        {2025, 1, 1, 3, 31, 8},   // Wednesday
        {2025, 5, 1, 4, 31, 7},   // Thursday
        {2025, 8, 1, 5, 31, 6},   // Friday
        {2025, 6, 2, 6, 30, 6},
        {2025, 9, 2, 0, 30, 12},
        {2025, 4, 2, 1, 30, 11},
        {2025, 1, 2, 2, 31, 9},
        {2025, 5, 2, 3, 31, 8},
        {2025, 8, 2, 4, 31, 7},
        {2025, 6, 7, 1, 30, 11},  // Saturday first
        {2025, 8, 7, 6, 31, 5},
        {2025, 1, 4, 0, 31, 11},  // Wednesday first
        // A 28-day February starting on the first weekday.
        {2026, 2, 1, 0, 28, 14},
        {2021, 2, 2, 0, 28, 14},
        // A 31-day month starting on the last weekday: 37 filled, 5 blank.
        {2024, 12, 2, 6, 31, 5},
        // Leap years and the century rules, across year ends.
        {2024, 2, 1, 4, 29, 9},
        {2000, 2, 1, 2, 29, 11},
        {2100, 2, 1, 1, 28, 13},
        {1999, 12, 1, 3, 31, 8},
        {2024, 12, 1, 0, 31, 11},
    };
    for (const Case& c : cases) {
        // The selected date and today lie in 1990, so they play no part in these layouts.
        const CalendarCells cells = CalendarGrid::days(at(c.year, c.month, 10), at(1990, 1, 1),
                                                       gregorian(c.firstWeekday), at(1990, 1, 1));
        const Layout layout = layoutOf(cells);
        EXPECT_EQ(layout.leading, c.leading) << c.year << "-" << c.month << " f" << c.firstWeekday;
        EXPECT_EQ(layout.days, c.days) << c.year << "-" << c.month << " f" << c.firstWeekday;
        EXPECT_EQ(layout.trailing, c.trailing) << c.year << "-" << c.month << " f" << c.firstWeekday;
    }
}

TEST(CalendarGridTest, CellsCarryTheirDatesAndFlags) {
    const QTimeZone berlin("Europe/Berlin");
    const Calendar calendar = gregorian(2, berlin);
    // Today and the selected date on the same day, given late in that day.
    const CalendarCells cells =
        CalendarGrid::days(at(2025, 3, 15, 9, 0, berlin), at(2025, 3, 4, 23, 59, berlin), calendar,
                           at(2025, 3, 4, 0, 1, berlin));
    for (const auto& cell : cells) {
        if (!cell) continue;
        // A cell holds the start of its day in the grid's zone, whatever time of day was passed
        // in.
        EXPECT_EQ(cell->date, QDate(2025, 3, cell->day).startOfDay(berlin));
        EXPECT_EQ(cell->id(), cell->date);
        // One of the two dates is 23:59 and the other 00:01, so the flags must come from comparing
        // days and not moments.
        EXPECT_EQ(cell->isToday, cell->day == 4) << cell->day;
        EXPECT_EQ(cell->isSelected, cell->day == 4) << cell->day;
    }

    // Days are compared in the grid's time zone: 23:30 UTC on 31 March is
    // already 1 April in Berlin.
    const QDateTime lateUtc = at(2025, 3, 31, 23, 30);
    const CalendarCells april = CalendarGrid::days(lateUtc, lateUtc, calendar, lateUtc);
    // April 2025 starts on a Tuesday and the week on Monday, so the first cell is blank and has to
    // be skipped.
    const auto firstCell =
        std::find_if(april.begin(), april.end(), [](const auto& c) { return c.has_value(); });
    // Stops the test before the iterator is dereferenced if the grid has no day at all.
    ASSERT_NE(firstCell, april.end());
    EXPECT_EQ((*firstCell)->date, QDate(2025, 4, 1).startOfDay(berlin));
    EXPECT_TRUE((*firstCell)->isToday && (*firstCell)->isSelected);

    // A selected date or today in another month marks no cell; so does none.
    for (const auto& other : {at(2025, 2, 4), at(2024, 3, 4), QDateTime()}) {
        // 4 February 2025 shares the day number and 4 March 2024 also the month, so comparing only
        // those parts would mark a cell. The invalid QDateTime stands for no date.
        const CalendarCells march = CalendarGrid::days(at(2025, 3, 15), other, gregorian(1), other);
        for (const auto& cell : march) {
            if (cell) EXPECT_FALSE(cell->isSelected || cell->isToday) << cell->day;
        }
    }
}

TEST(CalendarGridTest, AnyDateInsideTheMonthGivesTheSameGrid) {
    const QTimeZone tokyo("Asia/Tokyo");
    const Calendar calendar = gregorian(1, tokyo);
    const QDateTime selected = at(2025, 3, 20, 8, 0, tokyo);
    // The whole grids are compared, dates and flags included, so the selected date and today are
    // the same in every call.
    const CalendarCells reference =
        CalendarGrid::days(at(2025, 3, 1, 0, 0, tokyo), selected, calendar, selected);
    for (const QDateTime& date :
         {at(2025, 3, 15, 23, 59, tokyo), QDateTime(QDate(2025, 3, 31), QTime(23, 59, 59), tokyo),
          at(2025, 2, 28, 15, 0)}) {  // 00:00 on 1 March in Tokyo
        EXPECT_EQ(CalendarGrid::days(date, selected, calendar, selected), reference)
            << date.toString().toStdString();
    }
}

TEST(CalendarGridTest, DayWhoseMidnightIsSkippedStillHasItsCell) {
    // Clocks in São Paulo went from 00:00 to 01:00 on 4 November 2018.
    const QTimeZone saoPaulo("America/Sao_Paulo");
    // Without time zone data for this name the rest of the test would say nothing about the
    // skipped hour.
    ASSERT_TRUE(saoPaulo.isValid());
    const CalendarCells cells = CalendarGrid::days(at(2018, 11, 10, 12, 0, saoPaulo), QDateTime(),
                                                   gregorian(1, saoPaulo), QDateTime());
    EXPECT_EQ(layoutOf(cells).days, 30);
    // Four blanks come first with Sunday as the first weekday, so index 4 is day 1 and index 7 is
    // day 4.
    const auto& fourth = cells[4 + 3];  // November 2018 starts on a Thursday
    ASSERT_TRUE(fourth.has_value());
    EXPECT_EQ(fourth->day, 4);
    // There is no 00:00 on this day, so only the calendar day is checked and not the exact time.
    EXPECT_EQ(fourth->date.toTimeZone(saoPaulo).date(), QDate(2018, 11, 4));
}

// The selected date and today are valid here, so only the invalid first argument can be the cause
// of the empty grid.
TEST(CalendarGridTest, DateThatCannotBePlacedGivesOnlyBlanks) {
    const CalendarCells cells = CalendarGrid::days(QDateTime(), at(2025, 3, 4), gregorian(1), at(2025, 3, 4));
    EXPECT_TRUE(std::none_of(cells.begin(), cells.end(), [](const auto& c) { return c.has_value(); }));
}

TEST(CalendarGridTest, WeekdaySymbolsStartAtTheFirstWeekday) {
    struct Case {
        int firstWeekday;
        const char* locale;
        QStringList symbols;
    };
    // The names are the locale's own, rotated to begin at firstWeekday: 2 starts at Monday and
    // wraps round to Sunday. Out of range, 0 counts as 1 and 12 as 7.
    const Case cases[] = {
        {1, "en_US", {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},
        {2, "en_US", {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}},
        {7, "en_US", {"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"}},
        {0, "en_US", {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},  // out of range: clamped
        {12, "en_US", {"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"}},
        {2, "de_DE", {"Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa.", "So."}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CalendarGrid::weekdaySymbols(gregorian(c.firstWeekday, QTimeZone::utc(), c.locale)),
                  c.symbols)
            << c.firstWeekday << " " << c.locale;
    }
}

TEST(CalendarGridTest, TitlesFollowTheLocaleAndTimeZone) {
    struct Case {
        const char* locale;
        QDateTime date;
        const char* zone;
        const char* month;
        const char* selected;
    };
    const Case cases[] = {
        {"en_US", at(2025, 3, 4), "UTC", "March 2025", "Tuesday, March 4, 2025"},
        {"de_DE", at(2025, 3, 4), "UTC", "März 2025", "Dienstag, 4. März 2025"},
        {"ja_JP", at(2025, 3, 4), "UTC", "2025年3月", "2025年3月4日火曜日"},
        {"ru_RU", at(2025, 3, 4), "UTC", "март 2025\u202fг.", "вторник, 4 марта 2025\u202fг."},
        // 23:30 UTC on 31 March is 1 April in Berlin.
        {"en_US", at(2025, 3, 31, 23, 30), "Europe/Berlin", "April 2025", "Tuesday, April 1, 2025"},
        {"en_US", at(2024, 12, 31, 20, 0), "Asia/Tokyo", "January 2025", "Wednesday, January 1, 2025"},
    };
    for (const Case& c : cases) {
        const Calendar calendar = gregorian(1, QTimeZone(c.zone), c.locale);
        EXPECT_EQ(CalendarGrid::monthTitle(c.date, calendar), QString::fromUtf8(c.month)) << c.locale;
        EXPECT_EQ(CalendarGrid::selectedTitle(c.date, calendar), QString::fromUtf8(c.selected)) << c.locale;
    }
}

TEST(CalendarGridTest, CalendarWithoutLocaleFollowsTheUsersLocale) {
    // A default-built QLocale is a copy of the current default, kept to be restored at the end
    // because setDefault acts on the whole process.
    const QLocale saved;
    QLocale::setDefault(QLocale("de_DE"));
    Calendar calendar = Calendar::current();
    EXPECT_EQ(calendar.firstWeekday, 2);  // Monday
    // With no locale of its own, the calendar looks up the default at each call, as the switch to
    // en_US below shows.
    calendar.locale.reset();
    // Fixes the zone, which would otherwise be the machine's.
    calendar.timeZone = QTimeZone::utc();
    EXPECT_EQ(CalendarGrid::monthTitle(at(2025, 3, 4), calendar), QString::fromUtf8("März 2025"));
    EXPECT_EQ(CalendarGrid::weekdaySymbols(calendar).first(), "Mo.");
    QLocale::setDefault(QLocale("en_US"));
    EXPECT_EQ(Calendar::current().firstWeekday, 1);  // Sunday
    // The names are now English, but the week still starts on Monday: firstWeekday was stored when
    // the calendar was made under de_DE.
    EXPECT_EQ(CalendarGrid::weekdaySymbols(calendar).first(), "Mon");
    QLocale::setDefault(saved);
}

}  // namespace
}  // namespace tolva
