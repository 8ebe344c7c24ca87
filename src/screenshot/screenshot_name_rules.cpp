/*
 * Decides whether a file name looks like a screenshot's, from literal prefixes and regular
 * expressions. addTemplate cuts a tool's name template into pieces and stores either its leading
 * text as a prefix or the whole as an anchored expression; merge joins two sets of rules. matches
 * then tests a name's base against both, and against the common prefixes when they are switched
 * on. Template text and file names pass through the same folding, without which they would not
 * compare equal.
 */
#include "screenshot/screenshot_name_rules.h"

#include <QFileInfo>

#include "screenshot/screenshot_recognition.h"

namespace tolva {

namespace {

// Composing first makes an accented letter equal whether it was stored as one character or as a
// letter plus a combining mark.
QString folded(const QString& text) { return text.normalized(QString::NormalizationForm_C).toLower(); }

// What one placeholder stands for: words for names of days and months,
// else numbers (dates and times joined by '-', ':' or '.').
QString placeholderPattern(QStringView placeholder) {
    // Takes "2024", "2024-05-01" and "12.30.05" alike.
    static const QString number = QStringLiteral(R"(\d+(?:[-:.]\d+)*)");
    static const QString word = QStringLiteral(R"(\p{L}+)");
    if (placeholder.size() == 2 && placeholder[0] == QLatin1Char('%'))
        return QStringLiteral("aAbBhpPZ").contains(placeholder[1]) ? word : number;
    if (placeholder.startsWith(QLatin1Char('<'))) {
        // Spectacle's date and time fields are made of these letters.
        for (QChar c : placeholder.mid(1, placeholder.size() - 2))
            if (!QStringLiteral("yMdhHmsSzAaTt").contains(c)) return QStringLiteral(".+?");
    }
    return number;
}

// The template cut into literal text and placeholders, in order.
struct Piece {
    QString text;
    bool placeholder = false;
};

// Walks the template once, gathering literal text until a placeholder starts. In the switch,
// `continue` means the characters were consumed and `break` means the current one is literal.
std::vector<Piece> pieces(const QString& t, ScreenshotNameRules::Template syntax) {
    std::vector<Piece> out;
    QString literal;
    auto flush = [&] {
        // Skipping empty text keeps adjacent placeholders such as "%Y%m" free of an empty piece
        // between them.
        if (!literal.isEmpty()) out.push_back({literal, false});
        literal.clear();
    };
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        switch (syntax) {
            case ScreenshotNameRules::Template::percent:
                if (c == QLatin1Char('%') && i + 1 < t.size()) {
                    // "%%" stands for one literal percent sign and joins the text around it; a
                    // lone "%" at the very end stays literal too.
                    if (t[i + 1] == QLatin1Char('%')) {
                        literal += c;
                    } else {
                        flush();
                        out.push_back({t.mid(i, 2), true});
                    }
                    ++i;
                    continue;
                }
                break;
            case ScreenshotNameRules::Template::dollar:
                if (c == QLatin1Char('$') && i + 1 < t.size() && t[i + 1].isLetter()) {
                    flush();
                    qsizetype end = i + 1;
                    while (end < t.size() && t[end].isLetter()) ++end;
                    out.push_back({t.mid(i, end - i), true});
                    // One short of the end, as the loop's own increment follows.
                    i = end - 1;
                    continue;
                }
                break;
            case ScreenshotNameRules::Template::angle:
                if (c == QLatin1Char('<')) {
                    const qsizetype end = t.indexOf(QLatin1Char('>'), i);
                    // An opening bracket that is never closed is kept as ordinary text.
                    if (end > i) {
                        flush();
                        out.push_back({t.mid(i, end - i + 1), true});
                        i = end;
                        continue;
                    }
                }
                break;
        }
        literal += c;
    }
    flush();
    return out;
}

// A prefix that says something: at least two letters or digits.
bool meaningfulPrefix(const QString& prefix) {
    // "IMG_" has three and counts; "s_" has one and would match far too many files.
    int count = 0;
    for (QChar c : prefix)
        if (c.isLetterOrNumber()) ++count;
    return count >= 2;
}

}  // namespace

void ScreenshotNameRules::addTemplate(const QString& nameTemplate, Template syntax) {
    // A template names a file, never a folder: only its last part counts.
    const QString name = nameTemplate.section(QLatin1Char('/'), -1).trimmed();
    if (name.isEmpty()) return;
    const std::vector<Piece> parts = pieces(name, syntax);
    if (parts.empty()) return;
    if (!parts.front().placeholder) {
        // A telling prefix is enough and the rest of the template is ignored: "Shot_%Y" stores
        // "shot_". A template without placeholders is kept as a prefix however short. "%Y-%m-%d"
        // or "s_%Y" goes on to become an expression for the whole name.
        if (parts.size() == 1 || meaningfulPrefix(parts.front().text)) {
            const QString prefix = folded(parts.front().text);
            if (!customPrefixes.contains(prefix)) customPrefixes.append(prefix);
            return;
        }
    }
    QString expression = QStringLiteral("^");
    for (const Piece& piece : parts)
        expression += piece.placeholder ? placeholderPattern(piece.text)
                                        : QRegularExpression::escape(folded(piece.text));
    // Tools number a second file of the same minute: "_1", "-2", " (3)".
    expression += QStringLiteral(R"((?:[ _-]?\(?\d+\)?)?$)");
    addPattern(expression);
}

// Takes the expression as it is: without anchors it may match anywhere in a name. Invalid
// expressions are dropped silently.
void ScreenshotNameRules::addPattern(const QString& regularExpression) {
    QRegularExpression pattern(regularExpression, QRegularExpression::CaseInsensitiveOption |
                                                      QRegularExpression::UseUnicodePropertiesOption);
    if (!pattern.isValid()) return;
    // Comparing the text is enough, since expressions added here share the same options.
    for (const QRegularExpression& known : patterns)
        if (known.pattern() == pattern.pattern()) return;
    patterns.push_back(std::move(pattern));
}

void ScreenshotNameRules::merge(const ScreenshotNameRules& other) {
    commonPrefixes = commonPrefixes || other.commonPrefixes;
    for (const QString& prefix : other.customPrefixes)
        if (!customPrefixes.contains(prefix)) customPrefixes.append(prefix);
    // Goes through addPattern so that duplicates are left out.
    for (const QRegularExpression& pattern : other.patterns) addPattern(pattern.pattern());
}

bool ScreenshotNameRules::matches(const QString& fileName) const {
    // Only the last suffix is removed, so "Shot 12.30.05.png" keeps its full time; any folder part
    // goes as well.
    const QString base = folded(QFileInfo(fileName).completeBaseName());
    // An empty prefix would match every name, hence the test.
    for (const QString& prefix : customPrefixes)
        if (!prefix.isEmpty() && base.startsWith(prefix)) return true;
    if (commonPrefixes)
        for (const QString& prefix : ScreenshotRecognition::prefixes())
            if (base.startsWith(prefix)) return true;
    for (const QRegularExpression& pattern : patterns)
        if (pattern.match(base).hasMatch()) return true;
    return false;
}

// Order counts: the same rules added in a different order compare unequal. Expressions are
// compared by their text.
bool ScreenshotNameRules::operator==(const ScreenshotNameRules& other) const {
    if (commonPrefixes != other.commonPrefixes || customPrefixes != other.customPrefixes ||
        patterns.size() != other.patterns.size())
        return false;
    for (std::size_t i = 0; i < patterns.size(); ++i)
        if (patterns[i].pattern() != other.patterns[i].pattern()) return false;
    return true;
}

}  // namespace tolva
