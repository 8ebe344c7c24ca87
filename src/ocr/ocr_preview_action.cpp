/*
 * Turns what was found in recognised text into an ordered list of menu entries. `menuFor` takes at
 * most one item of each sort from the set, builds its link or copy text, and leaves out what has
 * no content. Entries are plain data: nothing is opened or copied here, and `kind` tells the
 * caller whether `url` or `text` is the filled field. The two address builders serve the map and
 * search entries.
 */
#include "ocr/ocr_preview_action.h"

#include "ocr/ocr_action_set.h"

namespace tolva {

namespace {

const QString kMapsHost = QStringLiteral("maps.google.com");
const QString kSearchHost = QStringLiteral("duckduckgo.com");

bool isWebLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

}  // namespace

QUrl OcrPreviewAction::mapsUrl(const QString& address) {
    return QUrl(QStringLiteral("http://") + kMapsHost + QStringLiteral("/?q=") +
                    OcrActionSet::percentEncoded(address),
                QUrl::StrictMode);
}

// Encoding keeps the query's own characters from being read as part of the address: `a&b` has to
// arrive as `q=a%26b`, since a bare `&` would end the value after `a`.
QUrl OcrPreviewAction::searchUrl(const QString& query) {
    return QUrl(QStringLiteral("https://") + kSearchHost + QStringLiteral("/?q=") +
                    OcrActionSet::percentEncoded(query),
                QUrl::StrictMode);
}

std::vector<OcrPreviewAction> OcrPreviewAction::menuFor(
    const OcrActionSet& set, const std::function<bool(const QString&)>& hasHandler) {
    std::vector<OcrPreviewAction> items;
    // An empty `hasHandler` counts as yes for every scheme, so it holds back neither the mail nor
    // the call entry.
    const auto handled = [&hasHandler](const QString& scheme) { return !hasHandler || hasHandler(scheme); };

    // Links with other schemes are dropped before the first is picked: with an ftp link followed
    // by an https one, the https link gets both entries.
    QList<QUrl> webLinks;
    for (const QUrl& link : set.links())
        if (isWebLink(link)) webLinks << link;
    if (!webLinks.isEmpty()) {
        const QUrl& link = webLinks.first();
        const QString host = link.host();
        items.push_back({Kind::open,
                         QStringLiteral("Open ") + (host.isEmpty() ? link.toString() : host),
                         QStringLiteral("safari"),
                         link,
                         {}});
        items.push_back({Kind::copy,
                         QStringLiteral("Copy Link"),
                         QStringLiteral("link"),
                         {},
                         link.toString(QUrl::FullyEncoded)});
    }
    if (!set.emails().isEmpty() && handled(QStringLiteral("mailto"))) {
        const QUrl url(QStringLiteral("mailto:") + set.emails().first(), QUrl::StrictMode);
        if (url.isValid())
            items.push_back({Kind::open,
                             QStringLiteral("Email ") + set.emails().first(),
                             QStringLiteral("envelope"),
                             url,
                             {}});
    }
    if (!set.phones().isEmpty() && handled(QStringLiteral("tel"))) {
        // The number is encoded for the link only; the title shows it as it was found.
        const QUrl url(QStringLiteral("tel:") + OcrActionSet::percentEncoded(set.phones().first()),
                       QUrl::StrictMode);
        if (url.isValid())
            items.push_back({Kind::open,
                             QStringLiteral("Call ") + set.phones().first(),
                             QStringLiteral("phone"),
                             url,
                             {}});
    }
    if (!set.addresses().isEmpty()) {
        const QUrl url = mapsUrl(set.addresses().first());
        if (url.isValid())
            items.push_back(
                {Kind::open, QStringLiteral("Open Address in Maps"), QStringLiteral("map"), url, {}});
    }
    if (!set.barcodes().isEmpty())
        items.push_back({Kind::copy,
                         QStringLiteral("Copy Barcode"),
                         QStringLiteral("qrcode"),
                         {},
                         set.barcodes().first()});
    // Divides the entries about found items from the general ones. It is skipped when nothing
    // precedes it, and the Markdown entry below is unconditional, so the separator is never first
    // or last.
    if (!items.empty()) items.push_back({Kind::separator, {}, {}, {}, {}});
    const QString query = set.searchQuery();
    if (!query.isEmpty())
        items.push_back({Kind::search,
                         QStringLiteral("Search the Web"),
                         QStringLiteral("magnifyingglass"),
                         searchUrl(query),
                         {}});
    items.push_back({Kind::copyMarkdown,
                     QStringLiteral("Copy as Markdown"),
                     QStringLiteral("text.alignleft"),
                     {},
                     set.markdown()});
    if (set.table())
        items.push_back({Kind::copy,
                         QStringLiteral("Copy as Table (TSV)"),
                         QStringLiteral("tablecells"),
                         {},
                         *set.table()});
    return items;
}

}  // namespace tolva
