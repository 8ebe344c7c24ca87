/*
 * Works out, in one pass through the constructor, what can be done with recognised text and
 * barcode payloads. The text is scanned for links first, because their ranges decide which
 * telephone numbers are dropped and where the Markdown copy is rewritten. Barcodes then add to the
 * same lists of links, e-mails and telephone numbers, and only after that are duplicates removed
 * from these. The search query is computed on request instead, from the stored text.
 */
#include "ocr/ocr_action_set.h"

#include <algorithm>
#include <set>

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include "ocr/phone_number_scanner.h"
#include "ocr/postal_address_scanner.h"
#include "ocr/text_link_scanner.h"

namespace tolva {

namespace {

constexpr int kSearchQueryLength = 100;

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString trimBlanks(const QString& s) {
    qsizetype start = 0;
    qsizetype end = s.size();
    while (start < end && isBlank(s.at(start))) ++start;
    while (end > start && isBlank(s.at(end - 1))) --end;
    return s.mid(start, end - start);
}

// The first `count` user-perceived characters of `s`.
QString leadingCharacters(const QString& s, int count) {
    // Steps over grapheme boundaries, so a surrogate pair or a letter with a combining accent is
    // not cut in half. Text that runs out before `count` comes back whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int seen = 0;
    while (seen < count && finder.toNextBoundary() >= 0) ++seen;
    return seen < count ? s : s.left(finder.position());
}

// Sorted by code point, one of each.
QStringList distinctSorted(const QStringList& list) {
    QStringList out = list;
    // Compares code points because QString's own order goes by UTF-16 units, which puts U+1F600
    // (first unit D83D) before U+FF01. The sort also brings equal strings together, which
    // std::unique needs.
    std::sort(out.begin(), out.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

QString withoutPrefix(QString s, const QString& prefix) {
    // Whatever its case: "MAILTO:" is still not part of the address.
    s.remove(prefix, Qt::CaseInsensitive);
    return s;
}

// The address of a barcode's mailto link: its path, when that is one
// address as the text scanner finds them. The link's query (subject, body,
// attachments) is not the sender's to set, and a link without an address
// offers nothing to write to.
std::optional<QString> mailtoAddress(const QUrl& url) {
    const QString address = url.path(QUrl::FullyDecoded);
    const std::vector<TextLinkMatch> found = TextLinkScanner::scan(address);
    // The one match has to cover the whole path: text around the address, or a second address,
    // gives nothing.
    if (found.size() != 1 || found.front().kind != TextLinkMatch::Kind::email || found.front().start != 0 ||
        found.front().length != address.size())
        return std::nullopt;
    return address;
}

}  // namespace

OcrActionSet::OcrActionSet(QString text, QStringList barcodes, const QString& region)
    : text_(std::move(text)), barcodes_(std::move(barcodes)) {
    QList<QUrl> links;
    QStringList emails;
    QStringList phones;
    struct Rewrite {
        qsizetype start;
        qsizetype length;
        QString replacement;
    };
    std::vector<Rewrite> rewrites;

    const std::vector<TextLinkMatch> linkMatches = TextLinkScanner::scan(text_);
    for (const TextLinkMatch& m : linkMatches) {
        const QString matched = text_.mid(m.start, m.length);
        const QString target = m.url.toString(QUrl::FullyEncoded);
        if (m.kind == TextLinkMatch::Kind::email)
            emails << withoutPrefix(matched, QStringLiteral("mailto:"));
        else
            links << m.url;
        rewrites.push_back({m.start, m.length, u'[' + matched + QStringLiteral("](") + target + u')'});
    }
    // True for any overlap, not only for a range wholly inside: with a link at 5 of length 10, a
    // number starting at 14 is dropped and one starting at 15 is kept.
    const auto insideLink = [&linkMatches](qsizetype start, qsizetype length) {
        return std::any_of(linkMatches.begin(), linkMatches.end(), [&](const TextLinkMatch& m) {
            return start < m.start + m.length && m.start < start + length;
        });
    };
    for (const PhoneNumberScanner::Match& m :
         PhoneNumberScanner::scan(text_, region.isEmpty() ? PhoneNumberScanner::userRegion() : region))
        if (!insideLink(m.start, m.length)) phones << m.number;
    addresses_ = distinctSorted(PostalAddressScanner::scan(text_));

    markdown_ = text_;
    // Last match first: the offsets refer to the original text, and replacing an earlier link
    // would shift the ones after it.
    std::sort(rewrites.begin(), rewrites.end(),
              [](const Rewrite& a, const Rewrite& b) { return a.start > b.start; });
    for (const Rewrite& r : rewrites) markdown_.replace(r.start, r.length, r.replacement);

    for (const QString& payload : barcodes_) {
        const QUrl url(payload, QUrl::StrictMode);
        // A payload without a scheme is plain text and stays in the barcode list alone.
        if (!url.isValid() || url.scheme().isEmpty()) continue;
        const QString scheme = url.scheme().toLower();
        if (scheme == u"mailto") {
            if (const auto address = mailtoAddress(url)) emails << *address;
        } else if (scheme == u"tel")
            phones << withoutPrefix(payload, QStringLiteral("tel:"));
        else if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
            links << url;
    }

    std::set<QString> seen;
    for (const QUrl& link : links)
        if (seen.insert(link.toString(QUrl::FullyEncoded)).second) links_ << link;
    emails_ = distinctSorted(emails);
    phones_ = distinctSorted(phones);
    table_ = tableFrom(text_);
}

QString OcrActionSet::searchQuery() const {
    static const QRegularExpression newline(QStringLiteral("\r\n|[\n\v\f\r\u0085\u2028\u2029]"));
    // The cut comes before the trim, so leading blanks use up the limit: three spaces and 120
    // letters give 97 letters.
    for (const QString& line : text_.split(newline, Qt::SkipEmptyParts))
        if (!trimBlanks(line).isEmpty()) return trimBlanks(leadingCharacters(line, kSearchQueryLength));
    return trimBlanks(leadingCharacters(text_, kSearchQueryLength));
}

std::optional<QString> OcrActionSet::tableFrom(const QString& text) {
    // Rows end at a lone line feed; a carriage return and line feed pair is
    // kept inside its row, as recognised text never holds one.
    QStringList lines;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n' && (i == 0 || text.at(i - 1) != u'\r')) {
            lines << text.mid(from, i - from);
            from = i + 1;
        }
    }
    lines << text.mid(from);
    std::vector<QStringList> rows;
    qsizetype columns = 0;
    for (const QString& line : lines) {
        QStringList cells;
        if (line.contains(u'\t')) {
            for (const QString& cell : line.split(u'\t')) cells << trimBlanks(cell);
        } else {
            // Two spaces part cells. A wider gap leaves empty or blank pieces, which are dropped:
            // "a", five spaces and "b" split into "a", "" and " b", which gives two cells. Tabbed
            // lines keep their empty cells, so that columns stay aligned.
            for (const QString& piece : line.split(QStringLiteral("  "))) {
                const QString cell = trimBlanks(piece);
                if (!cell.isEmpty()) cells << cell;
            }
        }
        columns = std::max(columns, cells.size());
        rows.push_back(std::move(cells));
    }
    if (rows.size() < 2 || columns < 2) return std::nullopt;
    QStringList out;
    // Short rows are padded so that each has the same number of tabs: with three columns, a row of
    // two cells ends in a tab.
    for (QStringList& row : rows) {
        while (row.size() < columns) row << QString();
        out << row.join(u'\t');
    }
    return out.join(u'\n');
}

QString OcrActionSet::percentEncoded(const QString& value) {
    // The encoded form is pure ASCII, so Latin-1 loses nothing: "a&b" becomes "a%26b".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

}  // namespace tolva
