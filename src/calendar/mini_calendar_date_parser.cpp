#include "calendar/mini_calendar_date_parser.h"

#include <QLocale>
#include <QRegularExpression>

namespace tolva {

std::optional<QDateTime> MiniCalendarDateParser::parse(const QString& input, const Calendar& calendar) {
    const QString text = input.trimmed();
    if (text.isEmpty()) return std::nullopt;

    // The internet date-time form: full date, 'T', time to the second, zone.
    static const QRegularExpression internetDateTime(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:?\d{2})$)"));
    if (internetDateTime.match(text).hasMatch()) {
        const QDateTime instant = QDateTime::fromString(text, Qt::ISODate);
        if (instant.isValid()) return instant;
    }

    // Tried in this order; the first that reads the whole text wins. Each
    // numeric field must be all digits and the year four of them (Qt's own
    // parser takes a sign or fewer digits for some fields).
    static const QRegularExpression shapes[] = {
        QRegularExpression(QStringLiteral(R"(^\d{4}-\d{1,2}-\d{1,2}$)")),
        QRegularExpression(QStringLiteral(R"(^\d{4}/\d{1,2}/\d{1,2}$)")),
        QRegularExpression(QStringLiteral(R"(^\d{1,2}/\d{1,2}/\d{4}$)")),
        QRegularExpression(QStringLiteral(R"(^\d{2}/\d{2}/\d{4}$)")),
        QRegularExpression(QStringLiteral(R"(^\p{L}+ \d{1,2}, \d{4}$)")),
        QRegularExpression(QStringLiteral(R"(^\p{L}+ \d{1,2}, \d{4}$)")),
    };
    static const char* const patterns[] = {"yyyy-M-d",   "yyyy/M/d",     "M/d/yyyy",
                                           "MM/dd/yyyy", "MMMM d, yyyy", "MMM d, yyyy"};
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (std::size_t i = 0; i < std::size(patterns); ++i) {
        if (!shapes[i].match(text).hasMatch()) continue;
        const QDate date = english.toDate(text, QString::fromLatin1(patterns[i]));
        if (!date.isValid()) continue;
        const QDateTime start = date.startOfDay(calendar.timeZone);
        if (start.isValid()) return start;
    }
    return std::nullopt;
}

}  // namespace tolva
