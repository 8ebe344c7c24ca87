/*
 * Drives the network translation client against a real HTTP server on the loopback interface,
 * while its timeouts run on a fake clock. Two kinds of time are therefore in play: socket traffic
 * needs the Qt event loop to run in real time, whereas a timeout passes only when a test advances
 * the clock. A test sets what the server does, starts a translation, and lets the request or a
 * piece of the reply arrive before it moves the clock. The fixture also counts callbacks, so that
 * a second answer to one call shows up.
 */
#include <gtest/gtest.h>
#include <QTest>
#include <QTimer>

#include "platform/fake/fake_scheduler.h"
#include "translate/local_http_server.h"
#include "translate/network/translation_service.h"
#include "translate/translation_text.h"

namespace tolva {
namespace {

using Outcome = ITranslationService::Outcome;

const QByteArray kJson = "application/json; charset=utf-8";
// The shape the endpoint answers with: segments of [translation, original,
// …], then the detected language.
const QByteArray kTwoSegments =
    R"([[["Hallo Welt. ","Hello world. ",null,null,10],["Wie geht's?","How are you?",null,null,10]],null,"en",null,null,null,1,[],[["en"],null,[1],["en"]]])";

// Counts the waits the client starts, so a test can tell when a trickle of
// data has reached it (each arrival restarts the idle wait).
class CountingScheduler final : public IScheduler {
public:
    explicit CountingScheduler(FakeScheduler& inner) : inner_(inner) {}
    // Task ids come straight from the inner scheduler, which is why cancel() can hand them on
    // without a table of its own.
    TaskId schedule(double seconds, std::function<void()> fn) override {
        ++scheduled;
        return inner_.schedule(seconds, std::move(fn));
    }
    void cancel(TaskId id) override { inner_.cancel(id); }
    double now() const override { return inner_.now(); }
    QDateTime wallNow() const override { return inner_.wallNow(); }
    // Goes up with each schedule() and is not lowered by cancel(), so a test compares it with a
    // value taken earlier, not with a fixed number.
    int scheduled = 0;

private:
    FakeScheduler& inner_;
};

class TranslationServiceTest : public ::testing::Test {
protected:
    // Starts a translation and runs the event loop until it answers (or 5 s
    // of real time pass, which fails the test).
    std::optional<Outcome> translate(const QString& text, const QString& source = QStringLiteral("auto"),
                                     const QString& target = QStringLiteral("de")) {
        start(text, source, target);
        waitForAnswer();
        return outcome;
    }
    void start(const QString& text, const QString& source = QStringLiteral("auto"),
               const QString& target = QStringLiteral("de")) {
        // Clears what the previous call left, so that in a loop neither an old outcome nor an old
        // count passes for the new one.
        outcome.reset();
        calls = 0;
        service.translate(text, source, target, &receiver, [this](Outcome o) {
            ++calls;
            outcome = std::move(o);
        });
        EXPECT_FALSE(outcome) << "the answer never comes inside the call";
    }
    void waitForAnswer() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return outcome.has_value(); }, 5000));
    }
    // Returns once the server has recorded at least `count` requests. Tests with a stalled server
    // call it before they advance the clock, since the timeout could otherwise pass before the
    // request had gone out.
    void waitForRequest(std::size_t count = 1) {
        ASSERT_TRUE(QTest::qWaitFor([this, count] { return server.requests().size() >= count; }, 5000));
    }
    // Flattens an outcome to one string for comparison. The "<result> " prefix keeps a translation
    // from matching an error of the same words, and a missing outcome fails the comparison instead
    // of the access to it.
    static QString message(const std::optional<Outcome>& o) {
        if (!o) return QStringLiteral("<no answer>");
        if (const auto* e = std::get_if<TranslationError>(&*o)) return e->message();
        return QStringLiteral("<result> ") + std::get<TranslationResult>(*o).text;
    }

    // The order of these members matters: `counting` wraps `clock`, and `service` is built from
    // `counting` and the server's address, so each follows what it uses. Destruction runs the
    // other way, so the service goes while the clock and the server still exist.
    FakeScheduler clock;
    CountingScheduler counting{clock};
    LocalHttpServer server;
    TranslationService service{counting, server.url()};
    QObject receiver;
    std::optional<Outcome> outcome;
    int calls = 0;
};

TEST_F(TranslationServiceTest, PostsTheFormAndReadsTheReply) {
    server.setReply(LocalHttpServer::reply(200, kJson, kTwoSegments));
    const QString text =
        QStringLiteral("  Fish & chips = 1+1 \u00e4\u00f6\u00fc \u65e5\u672c \U0001F44B\nline two \n");
    const auto answer = translate(text, QStringLiteral("auto"), QStringLiteral("de"));
    ASSERT_TRUE(answer && std::holds_alternative<TranslationResult>(*answer))
        << message(answer).toStdString();
    EXPECT_EQ(std::get<TranslationResult>(*answer),
              (TranslationResult{QStringLiteral("Hallo Welt. Wie geht's?"), QStringLiteral("en")}));

    ASSERT_EQ(server.requests().size(), 1u);
    const LocalHttpServer::Request& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/translate_a/single");
    EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(request.headers.at("user-agent"), TranslationService::kUserAgent);
    EXPECT_TRUE(request.body.startsWith("client=gtx&sl=auto&tl=de&dt=t&q=")) << request.body.toStdString();
    EXPECT_FALSE(request.body.contains('+')) << "a literal + would decode as a space";
    const auto form = request.form();
    EXPECT_EQ(form.at(QStringLiteral("q")), text.trimmed()) << "inner spaces and line breaks stay";
    EXPECT_EQ(form.at(QStringLiteral("sl")), QStringLiteral("auto"));
    // The five are client, sl, tl, dt and q. An unescaped & in "Fish & chips" would end q early
    // and begin a sixth.
    EXPECT_EQ(form.size(), 5u);
    EXPECT_EQ(calls, 1);
}

TEST_F(TranslationServiceTest, BlankAndOverlongTextsAreAnsweredWithoutARequest) {
    auto answer = translate(QStringLiteral(" \n\t  \n"));
    ASSERT_TRUE(answer && std::holds_alternative<TranslationResult>(*answer));
    EXPECT_EQ(std::get<TranslationResult>(*answer), TranslationResult{});

    // A waving hand with a skin tone is two code points and one character.
    const QString wave = QStringLiteral("\U0001F44B\U0001F3FD");
    // One wave is two code points of two UTF-16 units each, so four QChars. The limit counts
    // characters: 5,001 waves are refused here, while the 5,000 sent below pass although they fill
    // 20,000 QChars. The spaces around them do not count, as the text is trimmed first.
    answer = translate(QStringLiteral("  ") + wave.repeated(TranslationText::kMaxCharacters + 1) +
                       QStringLiteral(" "));
    EXPECT_EQ(message(answer), QStringLiteral("The text is too long to translate at once."));
    EXPECT_TRUE(server.requests().empty());

    server.setReply(LocalHttpServer::reply(200, kJson, kTwoSegments));
    answer = translate(QStringLiteral("\n  ") + wave.repeated(TranslationText::kMaxCharacters) +
                       QStringLiteral("  "));
    EXPECT_TRUE(answer && std::holds_alternative<TranslationResult>(*answer)) << "exactly 5,000 is sent";
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].form().at(QStringLiteral("q")),
              wave.repeated(TranslationText::kMaxCharacters));
}

// Every way the endpoint (or what stands in front of it) can answer, and what
// the user reads then.
TEST_F(TranslationServiceTest, EachReplyGivesItsOutcome) {
    const QByteArray blockedPage =
        "<html><head><title>Sorry...</title></head><body>Our systems have detected unusual traffic from your "
        "computer network.</body></html>";
    const QByteArray huge(TranslationService::kMaxReplyBytes + 1024, 'x');
    // Well-formed JSON of the usual shape, so nothing but its size can make it fail.
    const QByteArray hugeJson = "[[[\"" + huge + "\",\"a\",null,null,1]],null,\"en\"]";
    const QString unexpected = QStringLiteral("Google Translate returned an unexpected response.");
    // The truncated cases differ in what HTTP can notice. With 400 bytes declared and 40 sent, the
    // close is an error of the exchange; with no length declared it is a regular end, and the cut
    // JSON is what cannot be read. An error status decides before the body does: the blocked page
    // gives "HTTP 429" with that status and an unexpected response with 200.
    const struct {
        const char* name;
        QByteArray reply;
        QString expected;
    } cases[] = {
        {"detected language absent",
         LocalHttpServer::reply(200, kJson, R"([[["Bonjour","Hello",null,null,1]],null,null])"),
         QStringLiteral("<result> Bonjour")},
        {"503", LocalHttpServer::reply(503, kJson, "{}"),
         QStringLiteral("Google Translate could not be reached. HTTP 503.")},
        {"429 with the blocked page", LocalHttpServer::reply(429, "text/html", blockedPage),
         QStringLiteral("Google Translate could not be reached. HTTP 429.")},
        {"blocked page with status 200", LocalHttpServer::reply(200, "text/html", blockedPage), unexpected},
        {"segments without text",
         LocalHttpServer::reply(200, kJson, R"([[["  ","Hello",null,null,1]],null,"en"])"), unexpected},
        {"empty segment list", LocalHttpServer::reply(200, kJson, R"([[],null,"en"])"), unexpected},
        {"empty body", LocalHttpServer::reply(200, kJson, ""), unexpected},
        {"oversized body, declared", LocalHttpServer::reply(200, kJson, hugeJson), unexpected},
        {"oversized body, undeclared", LocalHttpServer::replyUntilClose(200, kJson, hugeJson), unexpected},
        {"oversized refusal", LocalHttpServer::replyUntilClose(502, "text/html", huge),
         QStringLiteral("Google Translate could not be reached. HTTP 502.")},
        {"truncated body, declared length", LocalHttpServer::reply(200, kJson, kTwoSegments.left(40), 400),
         QStringLiteral(
             "Google Translate could not be reached. The connection closed before the reply was complete.")},
        {"truncated body, no length", LocalHttpServer::replyUntilClose(200, kJson, kTwoSegments.left(40)),
         unexpected},
        // Qt reads whatever answers as HTTP; an answer that is not ends as a
        // broken exchange.
        {"not HTTP", "SSH-2.0-OpenSSH_9.6\r\n",
         QStringLiteral("Google Translate could not be reached. The connection closed before the reply was "
                        "complete.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply(c.reply);
        const auto answer = translate(QStringLiteral("Hello"));
        EXPECT_EQ(message(answer).toStdString(), c.expected.toStdString());
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(TranslationServiceTest, AStalledReplyTimesOutWithoutBlocking) {
    server.stall();
    start(QStringLiteral("Hello"));
    waitForRequest();
    // The loop runs on while the server says nothing.
    bool loopRan = false;
    QTimer::singleShot(0, &receiver, [&loopRan] { loopRan = true; });
    ASSERT_TRUE(QTest::qWaitFor([&loopRan] { return loopRan; }, 2000));
    // Stops 0.1 s short of the limit; the 0.2 s further down passes it by 0.1 s. The short real
    // wait in between delivers anything queued, so an answer given too early would be seen.
    clock.advance(TranslationService::kIdleTimeout - 0.1);
    QTest::qWait(20);
    EXPECT_FALSE(outcome);
    clock.advance(0.2);
    EXPECT_EQ(message(outcome),
              QStringLiteral("Google Translate could not be reached. The request timed out."));
    // Goes past the limit on the whole exchange as well: a timer left over from the finished
    // exchange would fire here and answer twice.
    clock.advance(TranslationService::kTotalTimeout);
    QTest::qWait(20);
    EXPECT_EQ(calls, 1) << "one answer per call";
}

TEST_F(TranslationServiceTest, TheWholeExchangeHasItsOwnLimit) {
    server.stall();
    start(QStringLiteral("Hello"));
    waitForRequest();
    // Data keeps trickling in, every 9 s, so the idle wait never runs out …
    QByteArray piece = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n[";
    for (int i = 0; i < 3; ++i) {
        clock.advance(9);
        // Taken before the write, since the arrival of the piece is what raises it. The clock may
        // move on only after that arrival: the bytes travel over a real socket, and another 9 s
        // before they are read would make 18 s of silence.
        const int before = counting.scheduled;
        server.writeToStalled(piece);
        ASSERT_TRUE(QTest::qWaitFor([&] { return counting.scheduled > before; }, 5000));
        piece = "[";
    }
    EXPECT_EQ(clock.now(), 27);
    EXPECT_FALSE(outcome);
    // 27 s and 3.1 s make 30.1 s since the start. Only 3.1 s of them are silence, less than the 9
    // s survived before, so it is the limit on the whole exchange that ends it.
    clock.advance(3.1);
    EXPECT_EQ(message(outcome),
              QStringLiteral("Google Translate could not be reached. The request timed out."));
}

TEST_F(TranslationServiceTest, ARefusedConnectionIsANetworkError) {
    server.shutDown();
    const auto answer = translate(QStringLiteral("Hello"));
    EXPECT_EQ(message(answer),
              QStringLiteral("Google Translate could not be reached. The server refused the connection."));
}

TEST_F(TranslationServiceTest, AGoneReceiverCancelsTheExchangeAndHearsNothing) {
    server.stall();
    // Hides the fixture's receiver with one the test can destroy in mid-exchange. start() would
    // pass the fixture's, so the service is called directly.
    auto receiver = std::make_unique<QObject>();
    bool answered = false;
    service.translate(QStringLiteral("Hello"), QStringLiteral("en"), QStringLiteral("de"), receiver.get(),
                      [&answered](Outcome) { answered = true; });
    waitForRequest();
    receiver.reset();
    clock.advance(TranslationService::kTotalTimeout + 1);
    QTest::qWait(20);
    EXPECT_FALSE(answered);
    EXPECT_EQ(clock.pendingCount(), 0u) << "the timeouts went with the exchange";

    // The same for an answer that was already queued.
    auto second = std::make_unique<QObject>();
    // Blank text is answered through the event loop without a request. The receiver goes before
    // the loop runs again, so the queued answer has nobody left to reach.
    service.translate(QStringLiteral("  "), QStringLiteral("en"), QStringLiteral("de"), second.get(),
                      [&answered](Outcome) { answered = true; });
    second.reset();
    QTest::qWait(20);
    EXPECT_FALSE(answered);
}

// Asks static functions alone, so no connection is made. In the text + becomes %2B, a space %20, &
// %26 and = %3D, which leaves the bare & and = to separate the fields.
TEST(TranslationServiceDefaults, TheProgramTalksToTheRealEndpointOverTls) {
    EXPECT_EQ(TranslationService::defaultEndpoint().scheme(), QStringLiteral("https"));
    EXPECT_EQ(TranslationService::defaultEndpoint().host(), QStringLiteral("translate.googleapis.com"));
    EXPECT_EQ(TranslationService::formBody(QStringLiteral("a+b c&d=e"), QStringLiteral("auto"),
                                           QStringLiteral("de")),
              "client=gtx&sl=auto&tl=de&dt=t&q=a%2Bb%20c%26d%3De");
}

}  // namespace
}  // namespace tolva
