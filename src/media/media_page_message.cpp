/*
 * Turns the raw name and body a page posted into a checked message, or nothing. The cheap tests of
 * type and length come first, then the handler name picks the error path or the status forms
 * "ready", "video:" and "url:".
 */
#include "media/media_page_message.h"

#include "core/media_link.h"

namespace tolva {

bool MediaPageMessage::isValidVideoId(const QString& id) {
    return id.size() <= 64 && MediaLink::isVideoId(id);
}

std::optional<MediaPageMessage> MediaPageMessage::parse(const QJsonValue& name, const QJsonValue& body) {
    if (!name.isString()) return std::nullopt;
    const QString handler = name.toString();
    // A body that is not text still yields an error message with empty text, but never a status
    // message.
    const QString text = body.isString() ? body.toString() : QString();
    if (text.size() > kMaxBodyLength) return std::nullopt;

    MediaPageMessage message;
    if (handler == QLatin1String(kErrorHandler)) {
        message.kind = Kind::error;
        // Cut first, so the loop below touches at most 64 characters.
        QString error = text.left(kMaxErrorLength);
        // The text goes into the log: printable ASCII only.
        for (QChar& c : error)
            if (c.unicode() < 0x20 || c.unicode() > 0x7e) c = QLatin1Char('?');
        message.error = error;
        return message;
    }
    if (handler != QLatin1String(kStatusHandler)) return std::nullopt;

    if (text == QLatin1String("ready")) {
        message.kind = Kind::ready;
        return message;
    }
    if (text.startsWith(QLatin1String("video:"))) {
        // Skips the six characters of the prefix: "video:abc_1" leaves "abc_1".
        const QString id = text.mid(6);
        if (!isValidVideoId(id)) return std::nullopt;
        message.kind = Kind::video;
        message.videoId = id;
        return message;
    }
    if (text.startsWith(QLatin1String("url:"))) {
        // Strict mode rejects malformed addresses instead of repairing them.
        const QUrl url(text.mid(4), QUrl::StrictMode);
        if (!url.isValid()) return std::nullopt;
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
        message.kind = Kind::url;
        message.url = url;
        return message;
    }
    return std::nullopt;
}

}  // namespace tolva
