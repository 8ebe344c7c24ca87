/*
 * Measures and cuts text at grapheme boundaries instead of UTF-16 units, and joins name and value
 * pairs into a percent-encoded string.
 */
#include "translate/translation_text.h"

#include <QTextBoundaryFinder>
#include <QUrl>

namespace tolva {

QString TranslationText::trimmed(const QString& text) { return text.trimmed(); }

int TranslationText::characterCount(const QString& text) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

QString TranslationText::firstCharacters(const QString& text, int count) {
    if (count <= 0) return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype end = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        // The text ran out first: "abc" with count 5 comes back whole, while count 2 stops at
        // position 2 and gives "ab".
        if (next == -1) return text;
        end = next;
        ++seen;
    }
    return text.left(end);
}

QByteArray TranslationText::encodedPairs(std::initializer_list<std::pair<QString, QString>> pairs) {
    QByteArray encoded;
    for (const auto& [name, value] : pairs) {
        if (!encoded.isEmpty()) encoded += '&';
        // Encoding the parts but not the separators keeps them apart: q with "a&b" becomes
        // q=a%26b.
        encoded += QUrl::toPercentEncoding(name);
        encoded += '=';
        encoded += QUrl::toPercentEncoding(value);
    }
    return encoded;
}

}  // namespace tolva
