// Messages a web page posts to the video window: a handler name and a body,
// any JSON values. Only the two handlers count; a video id is letters,
// digits, "_" and "-"; an address is http or https; an error text is short
// printable ASCII.

#include <QJsonArray>
#include <QJsonDocument>

#include "media/media_page_message.h"
#include "support/fuzz_support.h"

using namespace tolva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A JSON array [name, body], as the page's channel delivers the two
    // values; any other input is a status body as it stands.
    const QByteArray bytes = fuzz::bytes(data, size);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    QJsonValue name = QString::fromLatin1(MediaPageMessage::kStatusHandler);
    QJsonValue body = QString::fromUtf8(bytes);
    if (document.isArray()) {
        name = document.array().at(0);
        body = document.array().at(1);
    }

    const auto message = MediaPageMessage::parse(name, body);
    if (!message) return 0;
    FUZZ_CHECK(name.isString(), "a handler has a name");
    const QString handler = name.toString();
    FUZZ_CHECK(handler == QLatin1String(MediaPageMessage::kStatusHandler) ||
                   handler == QLatin1String(MediaPageMessage::kErrorHandler),
               "only the two handlers count");
    switch (message->kind) {
        case MediaPageMessage::Kind::video:
            FUZZ_CHECK(MediaPageMessage::isValidVideoId(message->videoId),
                       "a video id is letters, digits, _ and -");
            break;
        case MediaPageMessage::Kind::url: {
            const QString scheme = message->url.scheme().toLower();
            FUZZ_CHECK(scheme == QLatin1String("http") || scheme == QLatin1String("https"),
                       "a page's address is http or https");
            break;
        }
        case MediaPageMessage::Kind::error:
            FUZZ_CHECK(message->error.size() <= MediaPageMessage::kMaxErrorLength, "an error text is short");
            for (QChar c : message->error)
                FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() <= 0x7e, "an error text is printable ASCII");
            break;
        case MediaPageMessage::Kind::ready:
            break;
    }
    return 0;
}
