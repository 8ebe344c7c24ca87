/*
 * Drives a MiniCalendarModel through paging, zooming, selecting and resetting, then feeds
 * MiniCalendarDateParser a table of accepted and refused texts. The model gets a fixed UTC
 * calendar and a clock that reads a fixture member, so a test moves time by assigning to that
 * member and does not depend on the machine's date or zone. The table tests reuse one model, and
 * each row jumps to its own starting date first. The parser test needs no fixture and repeats its
 * whole table under four locales.
 */
#include <gtest/gtest.h>

#include "calendar/mini_calendar_date_parser.h"
#include "calendar/mini_calendar_model.h"

namespace tolva {
namespace {

// UTC has no daylight saving changes, so midnight exists on every day the tests build with at().
Calendar utcCalendar() {
    Calendar c;
    c.firstWeekday = 2;
    c.timeZone = QTimeZone::utc();
    c.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return c;
}

QDateTime at(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone::utc());
}

class MiniCalendarModelTest : public testing::Test {
protected:
    // Declared before the model because members are initialised in order and the clock reads this
    // one. The lambda captures the fixture, not the value, so a later assignment is seen at the
    // next call.
    QDateTime now = at(2026, 3, 15, 10);
    MiniCalendarModel model{utcCalendar(), [this] { return now; }};
};

TEST_F(MiniCalendarModelTest, StartsOnTodaysMonth) {
    EXPECT_EQ(model.month(), at(2026, 3, 1));
    // The selection keeps the clock's time of day, while month() is midnight on the first.
    EXPECT_EQ(model.selectedDate(), at(2026, 3, 15, 10));
    EXPECT_EQ(model.today(), now);
    EXPECT_EQ(model.zoom(), MiniCalendarZoom::month);
}

TEST_F(MiniCalendarModelTest, PagingKeepsTheDayWhereTheMonthHasIt) {
    // The day is kept where it exists and otherwise becomes the month's last: 31 January goes to
    // 28 February in 2026 and to 29 February in the leap year 2028.
    const struct {
        QDateTime selected;
        MiniCalendarZoom zoom;
        bool forward;
        QDateTime month;
        QDateTime selectedAfter;
    } cases[] = {
        {at(2026, 1, 31), MiniCalendarZoom::month, true, at(2026, 2, 1), at(2026, 2, 28)},
        {at(2028, 1, 31), MiniCalendarZoom::month, true, at(2028, 2, 1), at(2028, 2, 29)},
        {at(2026, 12, 5), MiniCalendarZoom::month, true, at(2027, 1, 1), at(2027, 1, 5)},
        {at(2026, 1, 5), MiniCalendarZoom::month, false, at(2025, 12, 1), at(2025, 12, 5)},
        {at(2028, 2, 29), MiniCalendarZoom::year, true, at(2029, 2, 1), at(2029, 2, 28)},
        {at(2026, 5, 31), MiniCalendarZoom::decade, false, at(2016, 5, 1), at(2016, 5, 31)},
        {at(2026, 5, 31), MiniCalendarZoom::decade, true, at(2036, 5, 1), at(2036, 5, 31)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected.toString(Qt::ISODate).toStdString() + (c.forward ? " next" : " previous"));
        // The model still holds the month, selection and zoom of the row before, so each row sets
        // its own.
        model.jump(c.selected);
        model.setZoom(c.zoom);
        // The zoom sets the step: one month, one year or ten years, as in May 2026 to May 2016 or
        // May 2036.
        c.forward ? model.nextPage() : model.previousPage();
        EXPECT_EQ(model.month(), c.month);
        EXPECT_EQ(model.selectedDate(), c.selectedAfter);
        EXPECT_EQ(model.zoom(), c.zoom) << "paging keeps the zoom";
    }
}

TEST_F(MiniCalendarModelTest, SelectionsZoomAsTheyShould) {
    model.select(at(2026, 3, 20));
    EXPECT_EQ(model.month(), at(2026, 3, 1)) << "a day of the displayed month leaves it";
    model.select(at(2026, 4, 2));
    EXPECT_EQ(model.month(), at(2026, 4, 1));

    model.jump(at(2026, 5, 31));
    model.setZoom(MiniCalendarZoom::year);
    // The day comes from the old selection, not from the argument: 31 May carried into June
    // becomes the 30th.
    model.selectMonth(at(2026, 6, 1));
    EXPECT_EQ(model.selectedDate(), at(2026, 6, 30)) << "clamped to June's length";
    EXPECT_EQ(model.zoom(), MiniCalendarZoom::month);

    model.jump(at(2028, 2, 29));
    model.setZoom(MiniCalendarZoom::decade);
    // 2027 has no 29 February, so the day runs one past the 28th to 1 March, and the displayed
    // month follows it. The zoom goes from decade to year, not straight to month.
    model.selectYear(2027);
    EXPECT_EQ(model.selectedDate(), at(2027, 3, 1)) << "no clamping: the missing day rolls over";
    EXPECT_EQ(model.month(), at(2027, 3, 1));
    EXPECT_EQ(model.zoom(), MiniCalendarZoom::year);
}

TEST_F(MiniCalendarModelTest, TodayMovesOnlyWhenReset) {
    model.jump(at(2030, 7, 4));
    EXPECT_EQ(model.today(), at(2026, 3, 15, 10)) << "a jump does not move the today mark";
    now = at(2026, 3, 16, 0, 1);  // past midnight, calendar still open
    EXPECT_EQ(model.today(), at(2026, 3, 15, 10));
    model.setZoom(MiniCalendarZoom::decade);
    // This is the step that reads the clock again; it also undoes the jump to 2030 and the decade
    // zoom.
    model.resetToToday();
    EXPECT_EQ(model.today(), now);
    EXPECT_EQ(model.month(), at(2026, 3, 1));
    EXPECT_EQ(model.zoom(), MiniCalendarZoom::month);
    // Counting the marks shows that the one on the 15th is gone, not just that the 16th has one.
    // Cells can be empty, hence the test before the read.
    int todays = 0;
    for (const auto& cell : model.days())
        if (cell && cell->isToday) {
            ++todays;
            EXPECT_EQ(cell->day, 16);
        }
    EXPECT_EQ(todays, 1);
}

TEST_F(MiniCalendarModelTest, YearAndDecadeLists) {
    // The twelve years are a decade with one year before it and one after: 2026 lies in 2020 to
    // 2029, which gives 2019 to 2030. So 2030 ends that list but opens its own at 2029.
    const struct {
        int year;
        int first;
        int last;
        const char* title;
    } cases[] = {{2026, 2019, 2030, "2019\u20132030"},
                 {2020, 2019, 2030, "2019\u20132030"},
                 {2030, 2029, 2040, "2029\u20132040"}};
    for (const auto& c : cases) {
        model.jump(at(c.year, 6, 1));
        const QList<int> years = model.decadeYears();
        // Stops here on a wrong size, since first() and last() need a list that is not empty.
        ASSERT_EQ(years.size(), 12);
        EXPECT_EQ(years.first(), c.first);
        EXPECT_EQ(years.last(), c.last);
        EXPECT_EQ(model.decadeTitle(), QString::fromUtf8(c.title));
    }
    // The model still stands in 2030, from the last row of the loop.
    const QList<QDateTime> months = model.monthsInYear();
    ASSERT_EQ(months.size(), 12);
    EXPECT_EQ(months.first(), at(2030, 1, 1));
    EXPECT_EQ(months.last(), at(2030, 12, 1));
    EXPECT_EQ(model.monthName(months[2]), QStringLiteral("March"));
}

// The accepted forms are the same in every locale: a date typed in one
// means the same day in all.
TEST(MiniCalendarDateParserTest, ReadsTheFixedFormsWhateverTheLocale) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const QLocale germany(QLocale::German, QLocale::Germany);
    const QLocale japan(QLocale::Japanese, QLocale::Japan);
    const struct {
        const char* text;
        QDateTime expected;  // invalid: refused
    } cases[] = {
        {"2026-03-14", at(2026, 3, 14)},
        {"  2026-03-14 \n", at(2026, 3, 14)},
        {"2026/03/14", at(2026, 3, 14)},
        {"3/14/2026", at(2026, 3, 14)},
        {"03/14/2026", at(2026, 3, 14)},
        {"05/07/2030", at(2030, 5, 7)},
        {"March 14, 2026", at(2026, 3, 14)},
        {"Mar 14, 2026", at(2026, 3, 14)},
        {"2026-03-14T09:30:00Z", at(2026, 3, 14, 9, 30)},
        {"2026-03-14T23:30:00-05:00", at(2026, 3, 15, 4, 30)},
        // Refused: day-first and dotted forms, impossible days, short or
        // signed years, other languages, words.
        {"14.03.2026", QDateTime()},
        {"31/12/2029", QDateTime()},
        {"14 March 2026", QDateTime()},
        {"31-12-2029", QDateTime()},
        {"2026-02-30", QDateTime()},
        {"13/01/2026", QDateTime()},
        {"05/07/30", QDateTime()},
        {"+2026-03-14", QDateTime()},
        {"March 14 2026", QDateTime()},
        {"14. M\u00E4rz 2026", QDateTime()},
        {"2026-03-14T09:30Z", QDateTime()},
        {"tomorrow", QDateTime()},
        {"", QDateTime()},
        {"   ", QDateTime()},
    };
    // The locale must not change the reading: 05/07/2030 is 7 May under the British one too, where
    // the day is usually written first.
    for (const QLocale& locale : {us, uk, germany, japan}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + " " + c.text);
            Calendar calendar = utcCalendar();
            calendar.locale = locale;
            const auto parsed = MiniCalendarDateParser::parse(QString::fromUtf8(c.text), calendar);
            if (c.expected.isValid()) {
                ASSERT_TRUE(parsed.has_value());
                // Compared in UTC because a text may carry an offset: 23:30 on the 14th at -05:00
                // is 04:30 on the 15th.
                EXPECT_EQ(parsed->toUTC(), c.expected);
            } else {
                EXPECT_FALSE(parsed.has_value());
            }
        }
    }
}

}  // namespace
}  // namespace tolva
