/*
 * Turns typed text into web addresses, recognises YouTube links and builds embed and search
 * addresses. youtubeId() looks for an id according to the host, first in the query and then in the
 * path for the main domain, and playbackUrl() puts the id it finds into an embed address. Ids
 * leave youtubeId() only through isVideoId(), so they can be appended to an address without
 * escaping. Queries and paths are split while still percent-encoded and decoded piece by piece.
 * The methods are static and share only constant lists.
 */
#include "core/media_link.h"

#include <QStringList>

namespace tolva {

namespace {

// An id is taken whole or not at all: "abc!" gives none, not "abc".
std::optional<QString> validId(const QString& candidate) {
    if (MediaLink::isVideoId(candidate)) return candidate;
    return std::nullopt;
}

// A "+" stays a plus sign here; it is not read as a space.
QString decoded(QStringView encoded) { return QUrl::fromPercentEncoding(encoded.toUtf8()); }

// One query item: a name and, unless the item is a bare name ("?v"), a value.
// QUrlQuery cannot tell "?v" from "?v=", so the query is split here.
struct QueryItem {
    QString name;
    std::optional<QString> value;
};

std::optional<QueryItem> firstQueryItem(const QUrl& url, const QString& name) {
    if (!url.hasQuery()) return std::nullopt;
    // Fully encoded, so an escaped "&" inside a value does not split it: "v=a%26b" is one item
    // with the value "a&b".
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QStringView item : QStringView(query).split(u'&')) {
        const qsizetype equals = item.indexOf(u'=');
        const QString itemName = decoded(equals < 0 ? item : item.left(equals));
        // The first item of the name wins, even a bare one: "?v&v=abc" gives an item without a
        // value.
        if (itemName != name) continue;
        if (equals < 0) return QueryItem{itemName, std::nullopt};
        return QueryItem{itemName, decoded(item.mid(equals + 1))};
    }
    return std::nullopt;
}

// The path's components without the empty ones, percent-decoded.
QStringList pathComponents(const QUrl& url) {
    QStringList components;
    const QString path = url.path(QUrl::FullyEncoded);
    for (const QStringView part : QStringView(path).split(u'/', Qt::SkipEmptyParts))
        components << decoded(part);
    return components;
}

bool isShortLinkHost(const QString& host) {
    return host == MediaLink::shortLinkHost() || host == QStringLiteral("www.") + MediaLink::shortLinkHost();
}

}  // namespace

QString MediaLink::mainDomain() { return QStringLiteral("youtube.com"); }
QString MediaLink::shortLinkHost() { return QStringLiteral("youtu.be"); }

QString MediaLink::embedBase() {
    return QStringLiteral("https://www.") + mainDomain() + QStringLiteral("/embed/");
}

QString MediaLink::resultsPage() {
    return QStringLiteral("https://www.") + mainDomain() + QStringLiteral("/results");
}

std::optional<QUrl> MediaLink::webUrl(const QString& text) {
    QString candidate = text.trimmed();
    if (candidate.isEmpty()) return std::nullopt;
    // Without the prefix, "localhost:8080" would be parsed with "localhost" as its scheme.
    if (!candidate.contains(QStringLiteral("://"))) candidate.prepend(QStringLiteral("https://"));
    candidate.replace(QLatin1Char(' '), QStringLiteral("%20"));

    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) return std::nullopt;
    // Asked for in encoded form so that characters the host cannot hold plainly show up as "%" and
    // are refused below.
    const QString host = url.host(QUrl::FullyEncoded);
    if (host.isEmpty() || host.contains(QLatin1Char(' ')) || host.contains(QLatin1Char('%')))
        return std::nullopt;
    return url;
}

bool MediaLink::isYouTube(const QUrl& url) {
    const QString host = url.host().toLower();
    if (host.isEmpty()) return false;
    // The leading dot matters: "m.youtube.com" matches, "notyoutube.com" does not.
    return isShortLinkHost(host) || host == mainDomain() || host.endsWith(QLatin1Char('.') + mainDomain());
}

std::optional<QString> MediaLink::youtubeId(const QUrl& url) {
    const QString host = url.host().toLower();
    if (host.isEmpty()) return std::nullopt;

    if (isShortLinkHost(host)) {
        // The text between the first and the second "/" of the path.
        const QString path = url.path(QUrl::FullyEncoded);
        if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
        // For "/abc/x" the second slash is at 4, so three characters are taken. With no second
        // slash, -1 takes the rest; a lone "/" leaves an empty id, which validId() refuses.
        const qsizetype end = path.indexOf(QLatin1Char('/'), 1);
        return validId(decoded(QStringView(path).mid(1, end < 0 ? -1 : end - 1)));
    }

    static const QStringList watchHosts = {mainDomain(), QStringLiteral("www.") + mainDomain(),
                                           QStringLiteral("m.") + mainDomain(),
                                           QStringLiteral("music.") + mainDomain()};
    // Narrower than isYouTube(): another subdomain still counts as the service but yields no id.
    if (!watchHosts.contains(host)) return std::nullopt;

    // A "v" with a value settles the answer, even when that value is no id; a bare "?v" falls
    // through to the path.
    if (const auto v = firstQueryItem(url, QStringLiteral("v")); v && v->value) return validId(*v->value);

    static const QStringList idPaths = {QStringLiteral("shorts"), QStringLiteral("embed"),
                                        QStringLiteral("live"), QStringLiteral("v")};
    const QStringList components = pathComponents(url);
    // Components after the id are ignored: "/shorts/abc/x" gives "abc".
    if (components.size() >= 2 && idPaths.contains(components[0])) return validId(components[1]);
    return std::nullopt;
}

QUrl MediaLink::playbackUrl(const QUrl& url) {
    const std::optional<QString> id = youtubeId(url);
    // Links without an id come back unchanged, so a caller can pass any address.
    if (!id) return url;
    QUrl embed(embedBase() + *id, QUrl::StrictMode);
    if (!embed.isValid()) return url;
    // The embed address is built from the id alone, so the link's own query, such as a start time,
    // is not carried over.
    embed.setQuery(QStringLiteral("rel=0&modestbranding=1&playsinline=1"), QUrl::StrictMode);
    return embed;
}

std::optional<QUrl> MediaLink::searchUrl(const QString& query) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // Every character outside the unreserved set is encoded ("&", "=", "+"
    // and "#" included), so the text stays one value.
    const QString value = QString::fromLatin1(trimmed.toUtf8().toPercentEncoding());
    // The text "a&b c" becomes "a%26b%20c".
    return QUrl(resultsPage() + QStringLiteral("?search_query=") + value, QUrl::StrictMode);
}

bool MediaLink::isVideoId(const QString& id) {
    if (id.isEmpty()) return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        // Plain ASCII ranges, because QChar's letter test would also let accented letters through.
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                        u == '_' || u == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace tolva
