/*
 * Checks the rules that stand between a media page and the program: which messages are accepted,
 * how many, which addresses may load, and which video ids may enter the player page. The cases are
 * mostly tables run through pure calls, so no web engine is needed. Time in the rate limit test is
 * passed in as plain seconds.
 */
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonObject>

#include "media/media_message_rate_limit.h"
#include "media/media_navigation_policy.h"
#include "media/media_page_message.h"
#include "media/media_page_scripts.h"

namespace tolva {
namespace {

using Kind = MediaPageMessage::Kind;

// Each row gives a message's channel name and body with the kind expected, or nullopt where
// parsing must refuse it. A known channel name is not enough: the body must be usable too.
TEST(MediaPageMessageTest, AcceptsOnlyWhatTheWindowCanUse) {
    struct Case {
        QJsonValue name;
        QJsonValue body;
        std::optional<Kind> kind;
        // The video id, address or error text expected; not compared for `ready`, which carries
        // none.
        QString detail;
    };
    // 9024 characters in all. Overlong bodies are refused outright on both channels, while an
    // error of 500 characters is accepted and cut to 64.
    const QString huge = QStringLiteral("url:https://example.com/") + QString(9000, QLatin1Char('a'));
    const Case cases[] = {
        {"mediaStatus", "ready", Kind::ready, {}},
        {"mediaStatus", "video:dQw4w9WgXcQ", Kind::video, "dQw4w9WgXcQ"},
        {"mediaStatus", "video:a_b-C9", Kind::video, "a_b-C9"},
        {"mediaStatus", "video:", std::nullopt, {}},
        {"mediaStatus", "video:abc def", std::nullopt, {}},
        {"mediaStatus", "video:abc'd", std::nullopt, {}},
        {"mediaStatus", "video:<script>", std::nullopt, {}},
        {"mediaStatus", "url:https://www.youtube.com/watch?v=abc", Kind::url,
         "https://www.youtube.com/watch?v=abc"},
        {"mediaStatus", "url:file:///etc/passwd", std::nullopt, {}},
        {"mediaStatus", "url:javascript:alert(1)", std::nullopt, {}},
        {"mediaStatus", huge, std::nullopt, {}},
        {"mediaStatus", "something else", std::nullopt, {}},
        {"mediaStatus", 42, std::nullopt, {}},  // not text: empty, which means nothing
        {"mediaStatus", QJsonObject{{"ready", true}}, std::nullopt, {}},
        {"mediaError", "150", Kind::error, "150"},
        {"mediaError", 150, Kind::error, ""},  // not text: treated as empty
        {"mediaError", "bad\nline\x01", Kind::error, "bad?line?"},
        {"mediaError", QString(500, QLatin1Char('x')), Kind::error, QString(64, QLatin1Char('x'))},
        {"mediaError", QString(9000, QLatin1Char('x')), std::nullopt, {}},
        {"somethingElse", "ready", std::nullopt, {}},
        {QJsonValue(), "ready", std::nullopt, {}},
        {7, "ready", std::nullopt, {}},
        {QJsonArray{"mediaStatus"}, "ready", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // Shortened so that the huge bodies do not flood a failure message. Bodies that are not
        // text, such as 42, show as empty here.
        SCOPED_TRACE(c.body.toString().left(60).toStdString());
        const auto m = MediaPageMessage::parse(c.name, c.body);
        // An ASSERT, because the lines below dereference both optionals. The first mismatch ends
        // the test, so later rows are not tried.
        ASSERT_EQ(m.has_value(), c.kind.has_value());
        if (!m) continue;
        EXPECT_EQ(m->kind, *c.kind);
        if (m->kind == Kind::video) {
            EXPECT_EQ(m->videoId, c.detail);
        } else if (m->kind == Kind::url) {
            EXPECT_EQ(m->url.toString(), c.detail);
        } else if (m->kind == Kind::error) {
            EXPECT_EQ(m->error, c.detail);
        }
    }
}

// The limit is built with 20 tokens a second and room for 40, and starts full.
TEST(MediaPageMessageTest, AFloodIsCutToTheBudgetAndRefillsWithTime) {
    MediaMessageRateLimit limit(20, 40);
    int admitted = 0;
    // All 10000 calls carry the same time, so nothing refills between them and exactly the 40
    // stored tokens are spent.
    for (int i = 0; i < 10000; ++i) admitted += limit.admit(5.0) ? 1 : 0;
    EXPECT_EQ(admitted, 40);
    // 0.01 s brings back 0.2 of a token, less than the one that a message costs.
    EXPECT_FALSE(limit.admit(5.01));
    EXPECT_TRUE(limit.admit(5.1));  // two tokens back after 0.1 s
    admitted = 0;
    // Almost 95 s at 20 a second would be about 1900 tokens, but the store holds no more than 40,
    // so a long silence does not earn a larger burst.
    for (int i = 0; i < 100; ++i) admitted += limit.admit(100.0) ? 1 : 0;
    EXPECT_EQ(admitted, 40);
}

// The result depends on the scheme, the host, the kind of navigation and the frame. A clicked link
// to example.com goes to the browser, while the same address typed, submitted or redirected to
// stays in the window.
TEST(MediaNavigationPolicyTest, OnlyWebAddressesLoadAndForeignLinksGoToTheBrowser) {
    using K = IMediaWebPage::NavigationKind;
    using A = MediaNavigationPolicy::Action;
    struct Case {
        const char* url;
        K kind;
        bool mainFrame;
        A action;
    };
    // The data: rows differ in one condition at a time: such an address loads only when typed and
    // in the main frame. Being typed does not help file: or chrome: addresses.
    const Case cases[] = {
        {"", K::other, true, A::allow},
        {"about:blank", K::other, true, A::allow},
        {"https://www.youtube.com/watch?v=x", K::linkClicked, true, A::allow},
        {"https://youtu.be/x", K::linkClicked, false, A::allow},
        {"https://example.com/", K::linkClicked, true, A::openExternally},
        {"https://example.com/", K::typed, true, A::allow},
        {"https://example.com/", K::formSubmitted, true, A::allow},
        {"https://example.com/", K::redirect, true, A::allow},
        {"http://127.0.0.1:8080/page", K::other, false, A::allow},
        {"file:///etc/passwd", K::typed, true, A::cancel},
        {"file:///etc/passwd", K::linkClicked, true, A::cancel},
        {"mailto:a@b.c", K::linkClicked, true, A::cancel},
        {"chrome://crash", K::typed, true, A::cancel},
        {"javascript:alert(1)", K::other, true, A::cancel},
        {"data:text/html,hi", K::typed, true, A::allow},
        {"data:text/html,hi", K::other, true, A::cancel},
        {"data:text/html,hi", K::linkClicked, true, A::cancel},
        {"data:text/html,hi", K::typed, false, A::cancel},
    };
    for (const Case& c : cases) {
        // Names the address in a failure; rows that share one are told apart by the values
        // compared.
        SCOPED_TRACE(c.url);
        EXPECT_EQ(
            MediaNavigationPolicy::decide({QUrl(QString::fromLatin1(c.url)), c.kind, c.mainFrame, false}),
            c.action);
    }
}

// The second argument says whether a click asked for the window. Without one even a YouTube
// address is refused; with one it loads in this window, and other web addresses go to the browser.
TEST(MediaNavigationPolicyTest, NewWindowsOnlyOnAClick) {
    using A = MediaNavigationPolicy::Action;
    EXPECT_EQ(MediaNavigationPolicy::decideNewWindow(QUrl("https://example.com/"), false), A::cancel);
    EXPECT_EQ(MediaNavigationPolicy::decideNewWindow(QUrl("https://www.youtube.com/watch?v=a"), false),
              A::cancel);
    EXPECT_EQ(MediaNavigationPolicy::decideNewWindow(QUrl("https://example.com/"), true), A::openExternally);
    EXPECT_EQ(MediaNavigationPolicy::decideNewWindow(QUrl("https://www.youtube.com/watch?v=a"), true),
              A::loadHere);
    EXPECT_EQ(MediaNavigationPolicy::decideNewWindow(QUrl("file:///etc/passwd"), true), A::cancel);
    // An empty address is refused here even after a click, although `decide` allows one in the
    // main frame.
    EXPECT_EQ(MediaNavigationPolicy::decideNewWindow(QUrl(), true), A::cancel);
}

// The id is written into a quoted string inside the page's script, so what it may contain matters.
TEST(MediaPageScriptsTest, PlayerPageHoldsOnlyCleanIds) {
    MediaServiceAddresses addresses;
    const QString page = MediaPageScripts::playerPage(QStringLiteral("dQw4w9WgXcQ"), addresses);
    EXPECT_TRUE(page.contains(QStringLiteral("videoId: 'dQw4w9WgXcQ'")));
    EXPECT_TRUE(page.contains(QStringLiteral("src=\"https://www.youtube.com/iframe_api\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("origin: 'https://localhost'")));
    EXPECT_TRUE(page.contains(QStringLiteral("tolvaPost('mediaStatus', 'ready')")));
    // A quote would end that string, and a closing script tag would end the script. The whole page
    // comes back empty instead of holding an altered id, and so it does for an empty id.
    EXPECT_TRUE(MediaPageScripts::playerPage(QStringLiteral("a'b"), addresses).isEmpty());
    EXPECT_TRUE(MediaPageScripts::playerPage(QStringLiteral("a</script>"), addresses).isEmpty());
    EXPECT_TRUE(MediaPageScripts::playerPage(QString(), addresses).isEmpty());
    EXPECT_EQ(addresses.watchUrl(QStringLiteral("abc")).toString(),
              QStringLiteral("https://www.youtube.com/watch?v=abc"));
}

}  // namespace
}  // namespace tolva
