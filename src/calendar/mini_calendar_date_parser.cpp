#include "calendar/mini_calendar_date_parser.h"

#include <array>

#include <QLocale>
#include <QRegularExpression>

namespace tolva {

namespace {

enum class Field { day, month, year };

struct NumericOrder {
    std::array<Field, 3> fields{Field::month, Field::day, Field::year};
    QChar separator = QLatin1Char('/');
};

// The order of day, month and year in the locale's short date format, and
// its first separator. Year-first locales already read as ISO dates.
NumericOrder numericOrder(const QLocale& locale) {
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    NumericOrder order;
    int found = 0;
    bool seen[3] = {false, false, false};
    bool haveSeparator = false;
    for (const QChar c : format) {
        std::optional<Field> field;
        if (c == QLatin1Char('d')) field = Field::day;
        if (c == QLatin1Char('M')) field = Field::month;
        if (c == QLatin1Char('y')) field = Field::year;
        if (field) {
            if (!seen[int(*field)] && found < 3) order.fields[size_t(found++)] = *field;
            seen[int(*field)] = true;
        } else if (!haveSeparator && found > 0 &&
                   (c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('-'))) {
            order.separator = c;
            haveSeparator = true;
        }
    }
    if (found < 3) return NumericOrder{};
    return order;
}

std::optional<QDateTime> startOf(const QDate& date, const Calendar& calendar) {
    if (!date.isValid()) return std::nullopt;
    const QDateTime start = date.startOfDay(calendar.timeZone);
    if (!start.isValid()) return std::nullopt;
    return start;
}

// Three runs of digits split by one of '/', '.', '-' (spaces around allowed,
// and one trailing '.' as in "14.03.2026.").
std::optional<std::array<QString, 3>> numericParts(const QString& text) {
    static const QRegularExpression shape(
        QStringLiteral(R"(^(\d{1,4})\s*([./-])\s*(\d{1,4})\s*\2\s*(\d{1,4})\.?$)"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch()) return std::nullopt;
    return std::array<QString, 3>{m.captured(1), m.captured(3), m.captured(4)};
}

}  // namespace

std::optional<QDateTime> MiniCalendarDateParser::parse(const QString& input, const Calendar& calendar) {
    const QString text = input.trimmed();
    if (text.isEmpty()) return std::nullopt;
    static const QRegularExpression internetDateTime(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    if (internetDateTime.match(text).hasMatch()) {
        const QDateTime instant = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (instant.isValid()) return instant;
    }

    if (const auto parts = numericParts(text)) {
        // A four-digit first number is a year: ISO order, whatever the locale.
        if ((*parts)[0].size() == 4) {
            return startOf(QDate((*parts)[0].toInt(), (*parts)[1].toInt(), (*parts)[2].toInt()), calendar);
        }
        const NumericOrder order = numericOrder(calendar.effectiveLocale());
        int day = 0, month = 0, year = 0;
        for (size_t i = 0; i < 3; ++i) {
            const QString& part = (*parts)[i];
            switch (order.fields[i]) {
                case Field::day:
                    day = part.size() <= 2 ? part.toInt() : 0;
                    break;
                case Field::month:
                    month = part.size() <= 2 ? part.toInt() : 0;
                    break;
                case Field::year:
                    // Two-digit years are refused rather than guessed at.
                    year = part.size() == 4 ? part.toInt() : 0;
                    break;
            }
        }
        if (year == 0) return std::nullopt;
        return startOf(QDate(year, month, day), calendar);
    }

    static const char* const englishPatterns[] = {"MMMM d, yyyy", "MMM d, yyyy", "d MMMM yyyy", "d MMM yyyy"};
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const char* pattern : englishPatterns) {
        if (auto start = startOf(english.toDate(text, QString::fromLatin1(pattern)), calendar)) return start;
    }
    const QLocale locale = calendar.effectiveLocale();
    for (const auto format : {QLocale::LongFormat, QLocale::ShortFormat}) {
        const QDate date = locale.toDate(text, format);
        // A two-digit year in the short form is no more welcome here.
        if (date.isValid() && date.year() >= 1000) {
            if (auto start = startOf(date, calendar)) return start;
        }
    }
    return std::nullopt;
}

QString MiniCalendarDateParser::numericPattern(const Calendar& calendar) {
    const NumericOrder order = numericOrder(calendar.effectiveLocale());
    QStringList fields;
    for (const Field field : order.fields) {
        fields << (field == Field::day     ? QStringLiteral("DD")
                   : field == Field::month ? QStringLiteral("MM")
                                           : QStringLiteral("YYYY"));
    }
    return fields.join(order.separator);
}

QString MiniCalendarDateParser::problem(const QString& input, const Calendar& calendar) {
    QString shown = input.trimmed();
    if (shown.size() > 24) shown = shown.left(23) + QChar(0x2026);
    const QString forms = QStringLiteral("Type it as %1 or YYYY-MM-DD.").arg(numericPattern(calendar));
    if (shown.isEmpty()) return QStringLiteral("Type a date first. ") + forms;
    return QStringLiteral("Couldn\u2019t read \u201C%1\u201D as a date. ").arg(shown) + forms;
}

}  // namespace tolva
