/*
 * Checks the functions that turn typed text into a web address, recognise YouTube hosts, pull out
 * a video id and build playback and search addresses. Text goes through webUrl() first, and the
 * resulting address through youtubeId(), which playbackUrl() follows: an id leads to the embed
 * address, no id leaves the address unchanged. Tables fix the exact results for chosen inputs.
 * After them, one shared helper checks general rules on thousands of mutated links and on inputs
 * of about a million characters, where no exact result is listed.
 */
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/media_link.h"
#include "qt_printers.h"

namespace tolva {
namespace {

// Gives the fully encoded form, so the tables compare the exact percent escapes and the ASCII form
// of international hosts. A refusal stays nullopt and cannot be confused with an empty address.
std::optional<QString> webUrlText(const QString& text) {
    const auto url = MediaLink::webUrl(text);
    if (!url) return std::nullopt;
    return url->toString(QUrl::FullyEncoded);
}

TEST(MediaLinkTest, WebUrlFormsAcceptedAndRefused) {
    struct Case {
        const char* text;
        const char* url;  // nullptr: refused
    };
    // Text without a scheme gets https, while an explicit http is kept. A host with a port is the
    // tricky form: generic URL parsing can take the part before the colon for a scheme, yet it
    // must be read as a host. The host is lowercased but the path keeps its case. An escape in the
    // host is refused even if it stands for a plain letter, as %41 does for A, and port 99999 is
    // above the limit of 65535.
    const Case cases[] = {
        {"  example.com/watch \n", "https://example.com/watch"},
        {" example.com/a b ", "https://example.com/a%20b"},
        {"example.com/path?q=a b#top", "https://example.com/path?q=a%20b#top"},
        {"HTTPS://Example.COM/Path", "https://example.com/Path"},
        {"http://example.com", "http://example.com"},
        {"example.com:8080/x", "https://example.com:8080/x"},
        {"https://[::1]/x", "https://[::1]/x"},
        {"www.youtube.com/watch?v=abc&t=1", "https://www.youtube.com/watch?v=abc&t=1"},
        {"https://b\u00fccher.de/", "https://xn--bcher-kva.de/"},
        // Refused: other schemes, no host, hosts that are not clean.
        {"ftp://example.com/file", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"data:text/html,<b>x</b>", nullptr},
        {"tarnwick://video?url=x", nullptr},
        {"https://", nullptr},
        {"http:///path", nullptr},
        {"https://exa mple.com/", nullptr},
        {"https://exa%20mple.com/", nullptr},
        {"https://exa%41mple.com/", nullptr},
        {"https://example.com:99999/", nullptr},
        {"https://exa<mple.com/", nullptr},
        {"", nullptr},
        {" \t\n ", nullptr},
    };
    for (const Case& c : cases) {
        const auto url = webUrlText(QString::fromUtf8(c.text));
        if (c.url) {
            EXPECT_EQ(url, QString::fromUtf8(c.url)) << c.text;
        } else {
            EXPECT_EQ(url, std::nullopt) << c.text;
        }
    }
}

TEST(MediaLinkTest, ServiceHosts) {
    struct Case {
        const char* url;
        bool isService;
    };
    // The whole host has to match, so names that merely end or begin with the service's name are
    // refused, and so is the name in a path. The accepted prefixes differ by host: "m." works on
    // the long one but not on the short one.
    const Case cases[] = {
        {"https://youtube.com/x", true},
        {"https://www.youtube.com/", true},
        {"https://m.youtube.com/", true},
        {"https://music.youtube.com/", true},
        {"https://gaming.youtube.com/", true},
        {"https://WWW.YOUTUBE.COM/", true},
        {"https://youtu.be/abc", true},
        {"https://www.youtu.be/abc", true},
        {"https://notyoutube.com/", false},
        {"https://youtube.com.evil.com/", false},
        {"https://youtu.be.evil.com/", false},
        {"https://m.youtu.be/abc", false},
        {"https://example.com/youtube.com", false},
        {"file:///youtube.com", false},
    };
    for (const Case& c : cases) EXPECT_EQ(MediaLink::isYouTube(QUrl(c.url)), c.isService) << c.url;
}

TEST(MediaLinkTest, VideoIdsFromEveryLinkForm) {
    struct Case {
        const char* url;
        const char* id;  // nullptr: none
    };
    // On the long host the first "v" item with a value decides, even when that value is bad, and
    // the path is only a fallback. On the short host the first path segment is the id and "v" is
    // ignored. Escapes are decoded before the characters are checked, so a%2Db gives a-b, while
    // the plus sign in ab+c is refused. Path words are case-sensitive, and an empty first segment
    // is not skipped. The gaming host counts as the service above but gives no id here.
    const Case cases[] = {
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        {"https://youtube.com/watch?feature=share&v=a_b-C1", "a_b-C1"},
        {"https://m.youtube.com/watch?v=abc", "abc"},
        {"https://music.youtube.com/watch?v=abc&list=x", "abc"},
        {"https://www.youtube.com/watch?v=first&v=second", "first"},
        {"https://www.youtube.com/watch?v=a%2Db", "a-b"},
        {"http://YOUTU.BE/dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        {"https://youtu.be/dQw4w9WgXcQ?t=30", "dQw4w9WgXcQ"},
        {"https://youtu.be/abc/def", "abc"},
        {"https://www.youtu.be/ab%2Dc?v=zzz", "ab-c"},
        {"https://www.youtube.com/shorts/abc", "abc"},
        {"https://www.youtube.com/embed/abc", "abc"},
        {"https://www.youtube.com/live/abc?feature=x", "abc"},
        {"https://www.youtube.com/v/abc/", "abc"},
        // A bare "v" item falls back to the path; "v=" with no value does not.
        {"https://www.youtube.com/embed/abc?v", "abc"},
        {"https://www.youtube.com/embed/abc?v&x=1", "abc"},
        {"https://www.youtube.com/embed/abc?v=", nullptr},
        {"https://www.youtube.com/embed/abc?v=bad!", nullptr},
        {"https://www.youtube.com/embed/abc?v=a.b", nullptr},
        {"https://www.youtube.com/watch?v=ab+c", nullptr},
        {"https://youtu.be/", nullptr},
        {"https://youtu.be", nullptr},
        {"https://youtu.be/ab!c", nullptr},
        {"https://youtu.be//abc", nullptr},
        {"https://www.youtube.com/Shorts/abc", nullptr},
        {"https://www.youtube.com/embed/", nullptr},
        {"https://www.youtube.com/watch", nullptr},
        {"https://www.youtube.com/channel/UC123", nullptr},
        {"https://www.youtube.com/playlist?list=PL1", nullptr},
        {"https://www.youtube.com/results?search_query=a", nullptr},
        {"https://gaming.youtube.com/watch?v=abc", nullptr},
        {"https://youtube.com.evil.com/watch?v=abc", nullptr},
        {"https://example.com/watch?v=abc", nullptr},
        {"https://example.com/embed/abc", nullptr},
        {"file:///embed/abc", nullptr},
    };
    for (const Case& c : cases) {
        const auto id = MediaLink::youtubeId(QUrl(c.url));
        if (c.id) {
            EXPECT_EQ(id, QString(c.id)) << c.url;
        } else {
            EXPECT_EQ(id, std::nullopt) << c.url;
        }
    }
}

TEST(MediaLinkTest, PlaybackAndSearchAddresses) {
    // Only the id is carried over, so the start time t=30 is gone from the playback address.
    EXPECT_EQ(MediaLink::playbackUrl(QUrl("https://youtu.be/dQw4w9WgXcQ?t=30")).toString(QUrl::FullyEncoded),
              "https://www.youtube.com/embed/dQw4w9WgXcQ?rel=0&modestbranding=1&playsinline=1");
    EXPECT_EQ(MediaLink::playbackUrl(QUrl("https://m.youtube.com/watch?v=x-1")).toString(QUrl::FullyEncoded),
              "https://www.youtube.com/embed/x-1?rel=0&modestbranding=1&playsinline=1");
    // The path looks like an embed link but the host is another one, so the address must come back
    // whole, with its query and fragment.
    const QUrl page("https://example.com/embed/abc?q=1#f");
    EXPECT_EQ(MediaLink::playbackUrl(page), page);

    struct Case {
        const char* query;
        const char* url;
    };
    // Outer blanks are trimmed before encoding, and a query of nothing but blanks gives no
    // address. The plus sign must become %2B, because many query readers take a bare plus for a
    // space and 1+1 would turn into "1 1".
    const Case cases[] = {
        {"  cat videos \n", "https://www.youtube.com/results?search_query=cat%20videos"},
        // Characters that would split or change the query stay inside the value.
        {"rock & roll = 1+1 #top",
         "https://www.youtube.com/results?search_query=rock%20%26%20roll%20%3D%201%2B1%20%23top"},
        {"\u00e9t\u00e9", "https://www.youtube.com/results?search_query=%C3%A9t%C3%A9"},
        {"   ", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto url = MediaLink::searchUrl(QString::fromUtf8(c.query));
        if (!c.url) {
            EXPECT_EQ(url, std::nullopt) << c.query;
            continue;
        }
        ASSERT_TRUE(url.has_value()) << c.query;
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), c.url);
    }
    // The service reads the value back unchanged.
    const auto url = MediaLink::searchUrl("rock & roll = 1+1 #top");
    // 13 is the length of "search_query=", so what remains is the encoded value alone.
    EXPECT_EQ(QUrl::fromPercentEncoding(url->query(QUrl::FullyEncoded).mid(13).toUtf8()),
              "rock & roll = 1+1 #top");
}

// Everything the link functions give back from hostile text keeps their
// promises: web addresses only, clean hosts, ids of the allowed characters.
void expectPromisesKept(const QString& text) {
    const auto url = MediaLink::webUrl(text);
    const QUrl raw(text);
    // The raw parse is tried beside the filtered address so that youtubeId() and playbackUrl()
    // also meet schemes and hosts that webUrl() refuses. For refused text the first candidate is
    // an empty QUrl, which has to behave as well.
    for (const QUrl& candidate : {url.value_or(QUrl()), raw}) {
        const auto id = MediaLink::youtubeId(candidate);
        if (id) {
            EXPECT_TRUE(MediaLink::isYouTube(candidate)) << text.toStdString();
            EXPECT_FALSE(id->isEmpty());
            // isLetterOrNumber() also accepts letters such as é, so the limit of 128 is what
            // narrows the check to ASCII.
            for (const QChar c : *id)
                EXPECT_TRUE((c.isLetterOrNumber() && c.unicode() < 128) || c == u'_' || c == u'-');
            EXPECT_TRUE(MediaLink::playbackUrl(candidate).toString().startsWith(MediaLink::embedBase()));
        } else {
            EXPECT_EQ(MediaLink::playbackUrl(candidate), candidate);
        }
    }
    // A refusal is a valid outcome; the remaining rules apply only to an address that was
    // accepted.
    if (!url) return;
    EXPECT_TRUE(url->scheme() == "http" || url->scheme() == "https") << text.toStdString();
    // Read in encoded form so that a character the host should not hold shows up as a percent sign
    // instead of being decoded out of sight.
    const QString host = url->host(QUrl::FullyEncoded);
    EXPECT_FALSE(host.isEmpty() || host.contains(u' ') || host.contains(u'%')) << text.toStdString();
}

TEST(MediaLinkTest, GeneratedAndMutatedLinksKeepThePromises) {
    // The fixed seed repeats the same links on each run with one standard library. The
    // distribution's algorithm is left to the implementation, so another library may produce other
    // links.
    std::mt19937 rng(1216);
    // Gives 0 to n-1 and needs n of at least 1; the position below therefore uses the size plus
    // one, which holds even for an empty string.
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const char* seeds[] = {
        "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=1",
        "youtu.be/abc?t=30",
        "https://m.youtube.com/embed/abc?v",
        "HTTP://music.youtube.com/shorts/a_b-c",
        "example.com/a b?x=1#y",
        "ftp://youtube.com/v/abc",
    };
    // Mostly pieces that move the borders between the parts of an address, along with cut-off
    // escapes, a control character and a two-byte letter.
    const char* tokens[] = {"/",        "?",    "&",     "=",        "v",  "%",  "%2",  "%2F", "#",
                            ":",        "://",  "@",     " ",        "\t", "[",  "]",   ".",   "youtube.com",
                            "youtu.be", "www.", "embed", "\xC3\xA9", "\\", "..", "\x01"};
    int ids = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string s = seeds[below(std::size(seeds))];
        const int edits = 1 + below(5);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the size. Inserting then appends and cutting changes nothing,
            // but erasing and overwriting need a character there and check for it first.
            const std::size_t at = std::size_t(below(int(s.size()) + 1));
            switch (below(4)) {
                case 0:
                    s.insert(at, tokens[below(std::size(tokens))]);
                    break;
                case 1:
                    if (at < s.size()) s.erase(at, 1 + below(3));
                    break;
                case 2:
                    // 32 plus 0 to 94 covers printable ASCII, from the space to the tilde.
                    if (at < s.size()) s[at] = char(32 + below(95));
                    break;
                default:
                    s.resize(at);
            }
        }
        // Edits work on bytes and can cut the two-byte letter in half; fromUtf8() then puts a
        // replacement character there, so the text is still valid to pass on.
        const QString text = QString::fromUtf8(s);
        expectPromisesKept(text);
        if (MediaLink::webUrl(text) && MediaLink::youtubeId(*MediaLink::webUrl(text))) ++ids;
    }
    // Guards against an empty success: if the edits broke nearly every link, the id rules in the
    // helper would hardly run. 500 of 20000 rounds is 2.5 percent.
    EXPECT_GT(ids, 500) << "the corpus reaches ids, not only refusals";
}

TEST(MediaLinkTest, HugeAndRepetitiveLinks) {
    const int n = 1'000'000;
    // Each row repeats one element about a million times, so work that grows with the square of
    // the length would make the test crawl. The checks below pick rows 2 and 4 by index, so new
    // rows belong at the end.
    const QString cases[] = {
        QString(n, u'a'),
        "https://www.youtube.com/" + QString(n, u'/') + "embed/abc",
        "https://www.youtube.com/watch?" + QString(n, u'&') + "v=abc",
        "https://www.youtube.com/watch?" + QString("v&").repeated(n / 2) + "x",
        "https://youtu.be/" + QString(n, u'x'),
        "https://" + QString(n, u'a') + ".com/",
        QString("%").repeated(n),
        "https://www.youtube.com/embed/" + QString(n, u'%'),
    };
    for (const QString& text : cases) expectPromisesKept(text);
    // A million empty query items before the real one must be passed over, not counted against a
    // limit.
    EXPECT_EQ(MediaLink::youtubeId(QUrl(cases[2])), "abc");
    // The id has no upper length: all million characters come back, neither cut nor refused.
    EXPECT_EQ(MediaLink::youtubeId(QUrl(cases[4]))->size(), n);
}

}  // namespace
}  // namespace tolva
