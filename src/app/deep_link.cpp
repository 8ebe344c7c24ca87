/*
 * Checks a link in stages, cheapest first: length, strict syntax and scheme, then the host, which
 * picks the command. Only the video host goes on to read the query, and only the media host the
 * path. Nothing is carried out here; CommandLine::read uses the result just to accept or refuse an
 * argument.
 */
#include "app/deep_link.h"

#include <QUrl>

namespace tolva {

namespace {

// The first query item named exactly "url" (case-sensitive), read from the
// raw query: "url" without "=" has no value, "url=" an empty one.
std::optional<QString> firstUrlItem(const QUrl& url) {
    if (!url.hasQuery()) return std::nullopt;
    const QString query = url.query(QUrl::FullyEncoded);
    // Split before decoding, so an encoded ampersand stays in its value: "url=a%26b" gives "a&b".
    for (const QString& item : query.split(QLatin1Char('&'))) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString name = QUrl::fromPercentEncoding((eq < 0 ? item : item.left(eq)).toUtf8());
        if (name != QLatin1String("url")) continue;
        // The first match decides: "url&url=x" yields no value.
        if (eq < 0) return std::nullopt;
        return QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8());
    }
    return std::nullopt;
}

}  // namespace

std::optional<DeepLink> DeepLink::parse(const QString& text) {
    if (text.size() > kMaxLength) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("tarnwick")) return std::nullopt;
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    // "tarnwick:actions" has no host and stops here, so callers pass it through
    // CommandLine::normalizedLink first.
    if (host.isEmpty()) return std::nullopt;

    using C = Command;
    if (host == QLatin1String("actions")) return DeepLink{C::showActions, {}};
    if (host == QLatin1String("draw")) return DeepLink{C::toggleDraw, {}};
    if (host == QLatin1String("notes")) return DeepLink{C::toggleNotes, {}};
    if (host == QLatin1String("calendar")) return DeepLink{C::toggleCalendar, {}};
    if (host == QLatin1String("translate")) return DeepLink{C::showTranslator, {}};
    if (host == QLatin1String("video")) {
        auto link = firstUrlItem(url);
        if (link && link->isEmpty()) link.reset();
        return DeepLink{C::openVideo, link};
    }
    if (host == QLatin1String("media")) {
        // The whole path must match: "/Hide" does, "/hide/" does not.
        const QString path = url.path(QUrl::FullyDecoded).toLower();
        if (path == QLatin1String("/hide")) return DeepLink{C::mediaHide, {}};
        if (path == QLatin1String("/show")) return DeepLink{C::mediaShow, {}};
        if (path == QLatin1String("/toggle")) return DeepLink{C::mediaToggle, {}};
    }
    return std::nullopt;
}

}  // namespace tolva
