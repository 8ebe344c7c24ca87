// Links of our scheme, as other programs hand them over, and the video link
// one of them may carry: reading is strict, and whatever link comes out of
// it is an http or https address with a clean host.

#include <QUrl>

#include "app/deep_link.h"
#include "core/media_link.h"
#include "support/fuzz_support.h"

using namespace tolva;

namespace {

void checkWebLink(const QString& text) {
    const auto url = MediaLink::webUrl(text);
    if (!url) return;
    FUZZ_CHECK(url->scheme() == QLatin1String("http") || url->scheme() == QLatin1String("https"),
               "a video link is http or https");
    const QString host = url->host();
    FUZZ_CHECK(!host.isEmpty() && !host.contains(QLatin1Char(' ')) && !host.contains(QLatin1Char('%')),
               "a video link has a clean host");
    if (const auto id = MediaLink::youtubeId(*url)) {
        FUZZ_CHECK(!id->isEmpty(), "a video id is not empty");
        for (QChar c : *id)
            FUZZ_CHECK(
                (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') || c == QLatin1Char('-'),
                "a video id is letters, digits, _ and -");
    }
    const QUrl playback = MediaLink::playbackUrl(*url);
    FUZZ_CHECK(playback.scheme() == QLatin1String("http") || playback.scheme() == QLatin1String("https"),
               "what plays is http or https");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const auto link = DeepLink::parse(text);
    if (link) {
        FUZZ_CHECK(text.size() <= DeepLink::kMaxLength, "overlong links are ignored");
        FUZZ_CHECK(link->command == DeepLink::Command::openVideo || !link->videoLink,
                   "only the video link carries a link");
        if (link->videoLink) {
            FUZZ_CHECK(!link->videoLink->isEmpty(), "an empty video link means none");
            checkWebLink(*link->videoLink);
        }
    }
    // Typed or pasted text reaches the same reader of video links.
    checkWebLink(text);
    if (const auto search = MediaLink::searchUrl(text))
        FUZZ_CHECK(search->scheme() == QLatin1String("https"), "a search goes to an https page");
    return 0;
}
