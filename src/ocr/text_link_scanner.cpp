/*
 * Cuts the text at white space, strips sentence punctuation from both ends of each piece and tests
 * the rest as an e-mail address or as a web link. Trimming moves offsets instead of editing
 * strings, so each match still points into the original text. Both tests share isDomainName for
 * the host, and a piece that fails its test is dropped without a second try.
 */
#include "ocr/text_link_scanner.h"

#include <optional>

#include <QRegularExpression>
#include <QSet>

namespace tolva {

namespace {

const QString kOpeners = QStringLiteral("([{<\"'\u201C\u2018\u00AB");
const QString kTrailing = QStringLiteral(".,;:!?\"'\u201D\u2019\u00BB>");

// Top-level domains a bare name must end in to count as a link without a
// scheme or "www." (so "file.txt" or "e.g." never do).
const QSet<QString>& bareDomainSuffixes() {
    static const QSet<QString> suffixes = {
        QStringLiteral("com"),  QStringLiteral("org"), QStringLiteral("net"), QStringLiteral("edu"),
        QStringLiteral("gov"),  QStringLiteral("io"),  QStringLiteral("dev"), QStringLiteral("app"),
        QStringLiteral("info"), QStringLiteral("biz"), QStringLiteral("co"),  QStringLiteral("uk"),
        QStringLiteral("de"),   QStringLiteral("fr"),  QStringLiteral("eu"),  QStringLiteral("nl"),
        QStringLiteral("ch"),   QStringLiteral("at"),  QStringLiteral("it"),  QStringLiteral("es"),
        QStringLiteral("se"),   QStringLiteral("no"),  QStringLiteral("dk"),  QStringLiteral("fi"),
        QStringLiteral("ca"),   QStringLiteral("au"),  QStringLiteral("us"),  QStringLiteral("jp"),
        QStringLiteral("ai"),   QStringLiteral("me"),  QStringLiteral("tv"),  QStringLiteral("ly")};
    return suffixes;
}

bool isBracketClose(QChar c) { return c == u')' || c == u']' || c == u'}'; }

QChar openerOf(QChar close) {
    if (close == u')') return u'(';
    if (close == u']') return u'[';
    return u'{';
}

// Drops the sentence's punctuation from the end of a candidate; a closing
// bracket stays when the candidate opened it (a link into a wiki page).
void trimTrailing(const QString& text, qsizetype start, qsizetype& end) {
    while (end > start) {
        const QChar c = text.at(end - 1);
        if (kTrailing.contains(c)) {
            --end;
            continue;
        }
        if (isBracketClose(c)) {
            const QStringView span(text.constData() + start, end - start);
            if (span.count(openerOf(c)) < span.count(c)) {
                --end;
                continue;
            }
        }
        break;
    }
}

bool isLabel(const QString& label) {
    if (label.isEmpty() || label.size() > 63) return false;
    if (label.startsWith(u'-') || label.endsWith(u'-')) return false;
    for (QChar c : label)
        if (!c.isLetterOrNumber() && c != u'-') return false;
    return true;
}

// ASCII only, unlike the domain after the "@", whose labels take letters of other scripts too.
bool isEmailLocalPart(const QString& local) {
    static const QRegularExpression rx(QStringLiteral("^[A-Za-z0-9._%+\\-]+$"));
    return !local.isEmpty() && !local.startsWith(u'.') && !local.endsWith(u'.') && rx.match(local).hasMatch();
}

std::optional<QUrl> emailUrl(const QString& address) {
    const qsizetype at = address.indexOf(u'@');
    // A position of -1 means there is no "@" and 0 means nothing stands before it; both are
    // refused, as is a second "@".
    if (at <= 0 || address.indexOf(u'@', at + 1) >= 0) return std::nullopt;
    if (!isEmailLocalPart(address.left(at)) || !TextLinkScanner::isDomainName(address.mid(at + 1)))
        return std::nullopt;
    QUrl url(QStringLiteral("mailto:") + address, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

std::optional<QUrl> webUrl(const QString& candidate) {
    QString withScheme = candidate;
    const bool hasScheme = candidate.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
                           candidate.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
    if (!hasScheme) {
        // The host ends at the first "/", "?" or "#". A port would stay in it, and since no label
        // may hold a ":", a bare "example.com:8080" is not taken as a link.
        const QString host = candidate.section(u'/', 0, 0).section(u'?', 0, 0).section(u'#', 0, 0);
        if (!TextLinkScanner::isDomainName(host)) return std::nullopt;
        const bool www = host.startsWith(QStringLiteral("www."), Qt::CaseInsensitive);
        if (!www && !bareDomainSuffixes().contains(host.section(u'.', -1).toLower())) return std::nullopt;
        withScheme = QStringLiteral("http://") + candidate;
    }
    QUrl url(withScheme, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") return std::nullopt;
    if (!TextLinkScanner::isDomainName(url.host()) && url.host() != u"localhost") return std::nullopt;
    return url;
}

}  // namespace

bool TextLinkScanner::isDomainName(const QString& host) {
    // split keeps empty parts, so a doubled, leading or trailing dot gives an empty label, which
    // isLabel refuses.
    const QStringList labels = host.split(u'.');
    if (labels.size() < 2) return false;
    for (const QString& label : labels)
        if (!isLabel(label)) return false;
    const QString& top = labels.last();
    if (top.size() < 2) return false;
    for (QChar c : top)
        if (!c.isLetter()) return false;
    return true;
}

std::vector<TextLinkMatch> TextLinkScanner::scan(const QString& text) {
    std::vector<TextLinkMatch> matches;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text.at(i).isSpace()) ++i;
        qsizetype end = i;
        while (end < n && !text.at(end).isSpace()) ++end;
        qsizetype start = i;
        // Moves past the whole piece before trimming pulls `end` back, so the loop always advances
        // and the trimmed characters are not scanned again.
        i = end;
        while (start < end && kOpeners.contains(text.at(start))) ++start;
        trimTrailing(text, start, end);
        // The shortest name isDomainName accepts has four characters, as in "t.co".
        if (end - start < 4) continue;
        const QString candidate = text.mid(start, end - start);

        if (candidate.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive)) {
            // The address starts after the seven characters of "mailto:", and emailUrl puts the
            // prefix back, while the match covers it as written. A "?subject=" tail would count as
            // part of the domain and make the address fail.
            if (auto url = emailUrl(candidate.mid(7)))
                matches.push_back({TextLinkMatch::Kind::email, start, end - start, *url});
            continue;
        }
        // A "/" marks a web link whose path may hold an "@", such as a profile page, so that goes
        // on to webUrl.
        if (candidate.contains(u'@') && !candidate.contains(u'/')) {
            if (auto url = emailUrl(candidate))
                matches.push_back({TextLinkMatch::Kind::email, start, end - start, *url});
            continue;
        }
        if (auto url = webUrl(candidate))
            matches.push_back({TextLinkMatch::Kind::web, start, end - start, *url});
    }
    return matches;
}

}  // namespace tolva
