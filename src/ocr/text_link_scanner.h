#pragma once

#include <vector>

#include <QString>
#include <QUrl>

namespace tolva {

// A web link or an e-mail address found in recognised text.
struct TextLinkMatch {
    enum class Kind { web, email };

    Kind kind;
    qsizetype start;  // in UTF-16 code units of the text
    qsizetype length;
    // http(s) for web links (a bare "www." or domain name gets http), a
    // "mailto:" link for addresses.
    QUrl url;
};

// Finds web links and e-mail addresses in text, in the order they appear.
// Punctuation around a link that belongs to the sentence (a full stop, a
// closing bracket without its opening one, quotes) stays outside it; hosts may
// be international names. Only http and https links are found, so everything
// it reports is safe to open in a browser.
class TextLinkScanner {
public:
    static std::vector<TextLinkMatch> scan(const QString& text);

    // True when `host` looks like a public domain name: two or more labels
    // of letters, digits and hyphens, the last one of letters.
    static bool isDomainName(const QString& host);
};

}  // namespace tolva
