#include "calendar/mini_calendar_date_parser.h"

#include <QLocale>
#include <QRegularExpression>

namespace tolva {

std::optional<QDateTime> MiniCalendarDateParser::parse(const QString& text, const Calendar& calendar) {
    static const QRegularExpression internetDateTime(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    if (internetDateTime.match(text).hasMatch()) {
        const QDateTime instant = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (instant.isValid()) return instant;
    }
    static const char* const patterns[] = {"yyyy-MM-dd", "yyyy/MM/dd",   "M/d/yyyy",
                                           "MM/dd/yyyy", "MMMM d, yyyy", "MMM d, yyyy"};
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const char* pattern : patterns) {
        const QDate date = english.toDate(text, QString::fromLatin1(pattern));
        if (!date.isValid()) continue;
        const QDateTime start = date.startOfDay(calendar.timeZone);
        if (start.isValid()) return start;
    }
    return std::nullopt;
}

}  // namespace tolva
