#pragma once

#include <optional>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace tolva {

// The few rules of freedesktop.org desktop entry files that the program
// writes and reads: string escapes and the quoting of the Exec key.
class DesktopEntry {
public:
    DesktopEntry() = delete;

    // The Exec value that runs `arguments` as given: every argument in double
    // quotes with ", `, $ and \ escaped, % doubled, then escaped as a string
    // value (\ → \\, line feed → \n, tab → \t, carriage return → \r).
    static QString execValue(const QStringList& arguments);
    // The arguments of an Exec value, field codes (%f, %u, …) left out;
    // none when the value is malformed (an open quote, a bad escape).
    static std::optional<QStringList> execArguments(const QString& value);

    static QString escapeString(const QString& text);
    static QString unescapeString(const QString& value);

    // The keys of the [Desktop Entry] group, values as written (not unescaped).
    static QMap<QString, QString> mainGroup(const QByteArray& fileContents);
};

}  // namespace tolva
