/*
 * Passes URL strings to DeepLink::parse and checks whether a link comes back, which command it
 * carries and which video address was taken from its query. Two tables share the Case type: one
 * covers the accepted hosts and paths, the other the query of the video link. A last test covers
 * the length limit.
 */
#include <gtest/gtest.h>

#include "app/deep_link.h"

namespace tolva {
namespace {

using C = DeepLink::Command;

struct Case {
    const char* url;
    // Empty means that parse must return no link at all.
    std::optional<C> command;
    // Compared in the video test alone; the default lets the other rows leave it out.
    std::optional<QString> video = std::nullopt;
};

TEST(DeepLinkTest, Grammar) {
    // Scheme, host and media path are matched without regard to case. The path is compared after
    // percent-decoding, so "%68ide" reads as "hide", but a trailing slash, plain or encoded, makes
    // it a different path.
    const Case cases[] = {
        {"tarnwick://actions", C::showActions},
        {"tarnwick://actions/anything?x=1", C::showActions},
        {"TARNWICK://Draw", C::toggleDraw},
        {"tarnwick://notes", C::toggleNotes},
        {"tarnwick://calendar", C::toggleCalendar},
        {"tarnwick://translate", C::showTranslator},
        {"tarnwick://media/hide", C::mediaHide},
        {"tarnwick://media/HIDE", C::mediaHide},
        {"tarnwick://media/show", C::mediaShow},
        {"tarnwick://media/toggle", C::mediaToggle},
        // Ignored: no host, other hosts, other media paths, other schemes.
        {"tarnwick:draw", std::nullopt},
        {"tarnwick://", std::nullopt},
        {"tarnwick://media/hide/", std::nullopt},
        {"tarnwick://media", std::nullopt},
        {"tarnwick://media/%68ide", C::mediaHide},
        {"tarnwick://media/hide%2F", std::nullopt},
        {"tarnwick://unknown", std::nullopt},
        {"tarnwick://media%2Fhide", std::nullopt},
        {"http://notes", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"tarnwicks://notes", std::nullopt},
        {"notes", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto link = DeepLink::parse(QString::fromUtf8(c.url));
        // Leaves the test on a mismatch, so below this line c.command holds a value whenever link
        // does.
        ASSERT_EQ(link.has_value(), c.command.has_value());
        if (link) EXPECT_EQ(link->command, *c.command);
    }
}

TEST(DeepLinkTest, VideoTakesOnlyTheFirstItemNamedExactlyUrl) {
    // The value is percent-decoded after the query is split: %26 becomes part of the address and
    // does not start a new item. An empty first url item still counts as the first, so the second
    // one is not used.
    const Case cases[] = {
        {"tarnwick://video?url=https%3A%2F%2Fexample.com%2Fwatch%3Fv%3Dabc%26t%3D1", C::openVideo,
         QString("https://example.com/watch?v=abc&t=1")},
        {"tarnwick://video?x=1&url=https://a.example/b", C::openVideo, QString("https://a.example/b")},
        // No usable item: the user is asked for a link.
        {"tarnwick://video", C::openVideo},
        {"tarnwick://video?URL=https://a.example", C::openVideo},
        {"tarnwick://video?url=&url=https://a.example", C::openVideo},
        {"tarnwick://video?url", C::openVideo},
        // The value is handed on verbatim; the video link rules decide about it.
        {"tarnwick://video?url=javascript:alert(1)", C::openVideo, QString("javascript:alert(1)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto link = DeepLink::parse(QString::fromUtf8(c.url));
        ASSERT_TRUE(link.has_value());
        EXPECT_EQ(link->command, C::openVideo);
        EXPECT_EQ(link->videoLink, c.video);
    }
}

TEST(DeepLinkTest, OverlongUrlsAreIgnored) {
    // The prefix comes on top of kMaxLength letters, so the total is over the limit. The URL is
    // otherwise well formed, which leaves its length as the reason for refusal.
    const QString longUrl = "tarnwick://video?url=https://a.example/" + QString(DeepLink::kMaxLength, 'a');
    EXPECT_FALSE(DeepLink::parse(longUrl).has_value());
}

}  // namespace
}  // namespace tolva
