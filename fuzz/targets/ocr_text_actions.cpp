// Recognised text (and barcode payloads) through the copied-text actions:
// links, e-mail, telephone numbers, postal addresses, Markdown, the table,
// the search query. Matches lie inside the text in order, every link is
// http or https, text put into a link is fully escaped and unescapes to
// itself.

#include <QTextBoundaryFinder>
#include <QUrl>

#include "ocr/engine/linked_ocr_backend.h"
#include "ocr/ocr_action_set.h"
#include "ocr/ocr_backend_module.h"
#include "ocr/phone_number_scanner.h"
#include "ocr/postal_address_scanner.h"
#include "ocr/text_link_scanner.h"
#include "support/fuzz_support.h"

using namespace tolva;

namespace {

bool isWeb(const QUrl& url) {
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

bool isUnreserved(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
           u == '.' || u == '_' || u == '~';
}

// User-perceived characters: a letter with its combining marks is one.
int graphemes(const QString& s) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int count = 0;
    while (finder.toNextBoundary() >= 0) ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The telephone-number matcher is linked in, not opened as a module.
    static const bool provided = (OcrBackendModule::provide(&linkedOcrBackend()), true);
    (void)provided;
    // Text, then barcode payloads, separated by the unit separator.
    const QList<QByteArray> parts = fuzz::bytes(data, size).split('\x1f');
    const QString text = QString::fromUtf8(parts.first());
    QStringList barcodes;
    for (qsizetype i = 1; i < parts.size(); ++i) barcodes << QString::fromUtf8(parts[i]);

    qsizetype end = 0;
    for (const TextLinkMatch& match : TextLinkScanner::scan(text)) {
        FUZZ_CHECK(match.start >= end && match.length > 0 && match.start + match.length <= text.size(),
                   "links lie inside the text, in order");
        end = match.start + match.length;
        if (match.kind == TextLinkMatch::Kind::web)
            FUZZ_CHECK(isWeb(match.url) && !match.url.host().isEmpty(),
                       "a web link is http or https with a host");
        else
            FUZZ_CHECK(match.url.scheme() == QLatin1String("mailto"), "an address is a mailto link");
    }
    end = 0;
    for (const PhoneNumberScanner::Match& match : PhoneNumberScanner::scan(text, QStringLiteral("US"))) {
        FUZZ_CHECK(match.start >= end && match.length > 0 && match.start + match.length <= text.size(),
                   "telephone numbers lie inside the text, in order");
        FUZZ_CHECK(!match.number.isEmpty(), "a telephone number has digits");
        end = match.start + match.length;
    }
    for (const QString& address : PostalAddressScanner::scan(text))
        FUZZ_CHECK(!address.trimmed().isEmpty(), "an address has words");

    const OcrActionSet actions(text, barcodes, QStringLiteral("DE"));
    for (const QUrl& link : actions.links()) FUZZ_CHECK(isWeb(link), "every offered link is http or https");
    for (const QString& email : actions.emails())
        FUZZ_CHECK(email.contains(QLatin1Char('@')), "an address has @");
    FUZZ_CHECK(graphemes(actions.searchQuery()) <= 100, "the search query is at most 100 characters");
    if (actions.table()) FUZZ_CHECK(actions.table()->contains(QLatin1Char('\t')), "a table has columns");
    (void)actions.markdown();

    const QString escaped = OcrActionSet::percentEncoded(text);
    for (QChar c : escaped)
        FUZZ_CHECK(isUnreserved(c) || c == QLatin1Char('%'), "escaped text holds unreserved characters only");
    FUZZ_CHECK(QUrl::fromPercentEncoding(escaped.toLatin1()) == text, "escaped text unescapes to itself");
    return 0;
}
