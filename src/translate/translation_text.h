#pragma once

#include <initializer_list>
#include <utility>

#include <QByteArray>
#include <QString>

namespace tolva {

// Lengths of text as the user counts it: user-perceived characters (grapheme
// clusters), so an emoji made of several code points is one character.
class TranslationText {
public:
    TranslationText() = delete;

    // The most characters one request carries.
    static constexpr int kMaxCharacters = 5000;

    // White space and line breaks removed from both ends; inside stays.
    static QString trimmed(const QString& text);
    static int characterCount(const QString& text);
    // The first `count` characters of `text` (all of it when it is shorter).
    static QString firstCharacters(const QString& text, int count);

    // "name=value&…" in the given order, every name and value fully
    // percent-encoded ("+" too, which form and query decoders read as a
    // space), as a form body or a query.
    static QByteArray encodedPairs(std::initializer_list<std::pair<QString, QString>> pairs);
};

}  // namespace tolva
