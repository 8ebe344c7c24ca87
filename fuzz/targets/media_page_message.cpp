// Messages web pages post to the video window, as the page bridge hands them
// over (a handler name and a body of any JSON type): whatever arrives gives
// nothing or a message the window can use as it stands.

#include <QJsonArray>
#include <QJsonDocument>

#include "media/media_navigation_policy.h"
#include "media/media_page_message.h"
#include "support/fuzz_support.h"

using namespace tolva;

// Uses the input twice, first as a posted message and then as an address, so one run covers both
// the message parser and the navigation policy.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytes(data, size);
    // Bytes that are not JSON, or whose top level is not an array, give an empty array below, and
    // both fallbacks then apply.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonArray pair = document.array();
    // Elements 0 and 1 become the name and the body, with raw text standing in for a missing one.
    // So ["a"] gives the name "a" and the whole input text as the body.
    const QJsonValue name = pair.size() > 0 ? pair.at(0) : QJsonValue(QString::fromUtf8(bytes.left(16)));
    const QJsonValue body = pair.size() > 1 ? pair.at(1) : QJsonValue(QString::fromUtf8(bytes));

    if (const auto m = MediaPageMessage::parse(name, body)) {
        // The name may be any JSON type, as in [1,"x"], and a name that is not a string must yield
        // no message.
        FUZZ_CHECK(name.isString(), "only a named handler is answered");
        switch (m->kind) {
            case MediaPageMessage::Kind::video:
                FUZZ_CHECK(MediaPageMessage::isValidVideoId(m->videoId), "video ids are [A-Za-z0-9_-]");
                break;
            case MediaPageMessage::Kind::url: {
                const QString scheme = m->url.scheme().toLower();
                FUZZ_CHECK(scheme == QLatin1String("http") || scheme == QLatin1String("https"),
                           "only web addresses come out");
                break;
            }
            case MediaPageMessage::Kind::error:
                FUZZ_CHECK(m->error.size() <= MediaPageMessage::kMaxErrorLength, "error texts are short");
                // The range runs from space to tilde, which shuts out line breaks, other control
                // characters, DEL and everything beyond ASCII.
                for (const QChar c : m->error)
                    FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() <= 0x7e, "error texts are printable ASCII");
                break;
            case MediaPageMessage::Kind::ready:
                break;
        }
    }

    // The same bytes as an address a page navigates to.
    const QUrl url(QString::fromUtf8(bytes));
    using K = IMediaWebPage::NavigationKind;
    for (const K kind : {K::linkClicked, K::other, K::typed}) {
        const auto action = MediaNavigationPolicy::decide({url, kind, true, false});
        // Only an allow is checked; other actions pass for any address. An empty address has no
        // scheme and would fail the test below, so it is left out.
        if (action == MediaNavigationPolicy::Action::allow && !url.isEmpty()) {
            const QString scheme = url.scheme().toLower();
            // The data scheme passes for the typed kind alone: a clicked link to data:text/html
            // must not be allowed.
            FUZZ_CHECK(scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                           scheme == QLatin1String("about") ||
                           (scheme == QLatin1String("data") && kind == K::typed),
                       "only web addresses, about: and the window's own page load");
        }
    }
    // Holds for every address, so even a plain https one must be cancelled here.
    const auto popup = MediaNavigationPolicy::decideNewWindow(url, false);
    FUZZ_CHECK(popup == MediaNavigationPolicy::Action::cancel, "no window without a click");
    return 0;
}
