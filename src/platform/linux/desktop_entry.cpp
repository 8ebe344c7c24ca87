/*
 * Writes and reads the Exec value of a desktop entry and picks out the main group of such a file.
 * Exec text has two layers of escaping, quoting inside and string escapes outside: execValue
 * applies them in that order and execArguments undoes them in reverse. mainGroup returns values
 * still escaped, so an Exec value from it can go straight to execArguments, which does its own
 * unescaping.
 */
#include "platform/linux/desktop_entry.h"

namespace tolva {

namespace {

// Shared by the writer and the reader, so both agree on which characters take a backslash inside
// quotes.
bool escapedInQuotes(QChar c) { return c == u'"' || c == u'`' || c == u'$' || c == u'\\'; }

}  // namespace

QString DesktopEntry::escapeString(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    // mainGroup trims values, so a plain leading space would be lost on reading. Guarding the
    // first one is enough: two spaces before a become \s, a space and a.
    if (out.startsWith(u' ')) out.replace(0, 1, QStringLiteral("\\s"));
    return out;
}

QString DesktopEntry::unescapeString(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A lone backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar n = value[++i];
        if (n == u's')
            out += u' ';
        else if (n == u'n')
            out += u'\n';
        else if (n == u't')
            out += u'\t';
        else if (n == u'r')
            out += u'\r';
        else if (n == u'\\')
            out += u'\\';
        else
            out += QString(c) + n;  // not a string escape: left for the Exec rules
    }
    return out;
}

QString DesktopEntry::execValue(const QStringList& arguments) {
    QStringList quoted;
    for (const QString& argument : arguments) {
        QString q = QStringLiteral("\"");
        for (QChar c : argument) {
            if (escapedInQuotes(c)) q += u'\\';
            if (c == u'%') q += u'%';
            q += c;
        }
        q += u'"';
        quoted << q;
    }
    // Escaping the joined text doubles the quoting backslashes: a$b becomes "a\$b" and then
    // "a\\$b". An empty argument stays as "", an empty list gives an empty value.
    return escapeString(quoted.join(u' '));
}

std::optional<QStringList> DesktopEntry::execArguments(const QString& value) {
    const QString exec = unescapeString(value);
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            if (c == u'"') {
                inQuotes = false;
            } else if (c == u'\\') {
                if (i + 1 == exec.size() || !escapedInQuotes(exec[i + 1])) return std::nullopt;
                // Stepping past the escaped character keeps an escaped quote from ending the
                // quoted part.
                current += exec[++i];
            } else if (c == u'%') {
                // Inside quotes only %% is accepted; a field code there makes the whole value
                // malformed.
                if (i + 1 == exec.size() || exec[i + 1] != u'%') return std::nullopt;
                current += exec[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument) arguments << current;
            current.clear();
            inArgument = false;
        } else if (c == u'"') {
            inQuotes = true;
            // Set at the opening quote, so that "" yields an empty argument while a run of blanks
            // yields none.
            inArgument = true;
        } else if (c == u'%') {
            if (i + 1 == exec.size()) return std::nullopt;
            // A code standing alone adds no argument, but --file=%f still gives --file=.
            const QChar code = exec[++i];
            if (code == u'%') {
                current += code;
                inArgument = true;
            }
            // Other field codes stand for what the launcher fills in.
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inQuotes) return std::nullopt;
    if (inArgument) arguments << current;
    return arguments;
}

QMap<QString, QString> DesktopEntry::mainGroup(const QByteArray& fileContents) {
    QMap<QString, QString> keys;
    bool inMain = false;
    for (const QByteArray& rawLine : fileContents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        // The first of duplicate keys wins, even when the group appears twice.
        if (!keys.contains(key)) keys.insert(key, line.mid(eq + 1).trimmed());
    }
    return keys;
}

}  // namespace tolva
