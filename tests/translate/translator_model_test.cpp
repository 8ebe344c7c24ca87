/*
 * Checks when a TranslatorModel sends a request, which reply it shows, and what remains after a
 * failure, a clear or a swap. Each test sets text or languages, moves a fake clock by hand and
 * then answers a recorded call by its index, so nothing waits for real time or a network. Text on
 * its own waits for the typing pause, while language changes, swaps and translateNow() send at
 * once. The later tests cover the copy action and the address opened in the browser.
 */
#include <gtest/gtest.h>
#include <QUrlQuery>

#include "core/translate_languages.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_scheduler.h"
#include "support/hud.h"
#include "translate/fake_translation_service.h"
#include "translate/translator_model.h"

namespace tolva {
namespace {

// Compared word for word with the status, so a change to the model's wording has to be made here
// too.
const QString kConsentMissing =
    QStringLiteral("Google Translate is off. Enable it in Settings \u203A Translate.");

// GoogleTest builds a new fixture for each test, so call indexes start at 0 every time. The model
// is declared after the fakes and the consent flag it works with, so they exist before it and
// outlive it.
class TranslatorModelTest : public ::testing::Test {
protected:
    TranslatorModelTest() {
        model.onChange = [this] { ++changes; };
    }

    // As the user types: one assignment per keystroke.
    void type(const QString& text, double gap) {
        // The clock also moves after the last letter, so one gap of the typing pause has already
        // passed when this returns.
        for (const QChar c : text) {
            model.setSourceText(model.sourceText() + c);
            clock.advance(gap);
        }
    }

    FakeScheduler clock;
    FakeClipboard clipboard;
    HUD hud{clock, [] { return false; }, [] { return QPoint(10, 10); }};
    FakeTranslationService service;
    // The model gets a callback that reads this flag, not its value, so a test can withdraw
    // consent halfway through.
    bool consent = true;
    std::vector<QUrl> opened;
    TranslatorModel model{
        TranslatorModel::Services{service, clock, clipboard, hud, [this] { return consent; },
                                  [this](const QUrl& url) {
                                      opened.push_back(url);
                                      return true;
                                  }},
        QStringLiteral("auto"), QStringLiteral("de")};
    int changes = 0;
};

TEST_F(TranslatorModelTest, TypingSendsOneRequestAfterThePause) {
    type(QStringLiteral("Hello"), 0.1);
    EXPECT_TRUE(service.calls.empty());
    // type() has already used 0.1 of the pause after the last letter. This step therefore stops
    // 0.01 short of the end, and the next one, 0.02 long, passes it by 0.01.
    clock.advance(TranslatorModel::kTypingPause - 0.1 - 0.01);
    EXPECT_TRUE(service.calls.empty());
    clock.advance(0.02);
    ASSERT_EQ(service.calls.size(), 1u);
    EXPECT_EQ(service.calls[0].text, QStringLiteral("Hello"));
    EXPECT_EQ(service.calls[0].source, QStringLiteral("auto"));
    EXPECT_EQ(service.calls[0].target, QStringLiteral("de"));
    EXPECT_TRUE(model.isTranslating());

    service.succeed(0, QStringLiteral("Hallo"), QStringLiteral("en"));
    EXPECT_EQ(model.translatedText(), QStringLiteral("Hallo"));
    EXPECT_EQ(model.detectedSourceLanguage(), QStringLiteral("en"));
    EXPECT_FALSE(model.isTranslating());
    EXPECT_EQ(model.statusMessage(), std::nullopt);
    // Time running on after the reply must not send the same text again.
    clock.advance(5);
    EXPECT_EQ(service.calls.size(), 1u);
}

TEST_F(TranslatorModelTest, ALanguageChangeTranslatesAtOnce) {
    model.setTargetLanguage(QStringLiteral("fr"));
    EXPECT_TRUE(service.calls.empty()) << "no text, nothing sent";
    EXPECT_FALSE(model.isTranslating());

    model.setSourceText(QStringLiteral("Hello"));
    // The text set just above has started a typing pause. The language change sends at once and
    // must also end that pause, or advancing the clock would send a second request.
    model.setSourceLanguage(QStringLiteral("en"));
    ASSERT_EQ(service.calls.size(), 1u);
    EXPECT_EQ(service.calls[0].source, QStringLiteral("en"));
    EXPECT_EQ(service.calls[0].target, QStringLiteral("fr"));
    clock.advance(1);
    EXPECT_EQ(service.calls.size(), 1u) << "the language change took the typing pause's place";

    // Request 0 was never answered, so repeating the choice also shows that a new request cancels
    // the one still running.
    model.setTargetLanguage(QStringLiteral("fr"));
    EXPECT_EQ(service.calls.size(), 2u) << "choosing the same language again translates again";
    EXPECT_TRUE(service.isCancelled(0));
}

TEST_F(TranslatorModelTest, NewDefaultsAreCheckedAndTranslateOnce) {
    model.setLanguages(QStringLiteral("auto"), QStringLiteral("de"));
    EXPECT_EQ(changes, 0) << "the same defaults change nothing";

    // An unknown source falls back to "auto". "auto" is no valid target, because a translation
    // needs a definite language, so the target falls back to the default.
    model.setLanguages(QStringLiteral("xx"), QStringLiteral("auto"));
    EXPECT_EQ(model.sourceLanguage(), QStringLiteral("auto"));
    EXPECT_EQ(model.targetLanguage(), TranslateLanguages::defaultTargetLanguage());
    EXPECT_TRUE(service.calls.empty());

    model.setSourceText(QStringLiteral("Hello"));
    // Two separate setters would each send a request once there is text. Setting both languages
    // together must send just one, with the new pair.
    model.setLanguages(QStringLiteral("en"), QStringLiteral("ja"));
    ASSERT_EQ(service.calls.size(), 1u) << "one request for both languages";
    EXPECT_EQ(service.calls[0].source, QStringLiteral("en"));
    EXPECT_EQ(service.calls[0].target, QStringLiteral("ja"));
}

TEST_F(TranslatorModelTest, LongTextIsCutToTheLimit) {
    // The blanks are trimmed before the cut: 6,002 characters become 6,000 and then 5,000 letters.
    // Cutting first would leave only 4,998.
    model.setSourceText(QStringLiteral("  ") + QString(6000, QLatin1Char('a')));
    model.translateNow();
    ASSERT_EQ(service.calls.size(), 1u);
    EXPECT_EQ(service.calls[0].text, QString(5000, QLatin1Char('a')));
    EXPECT_EQ(model.statusMessage(), QStringLiteral("Translating the first 5,000 characters\u2026"));
    // The note about the cut outlasts the reply and only changes from running to done, so the user
    // still learns that the translation is partial.
    service.succeed(0, QStringLiteral("b"));
    EXPECT_EQ(model.statusMessage(), QStringLiteral("Translated the first 5,000 characters."));
}

TEST_F(TranslatorModelTest, NothingIsSentWithoutConsent) {
    model.setSourceText(QStringLiteral("Hello"));
    model.translateNow();
    // A translation has to be on show before consent goes, so that the empty text expected below
    // proves the refusal removed it.
    service.succeed(0, QStringLiteral("Hallo"));
    consent = false;
    model.setTargetLanguage(QStringLiteral("fr"));
    EXPECT_EQ(service.calls.size(), 1u);
    EXPECT_EQ(model.statusMessage(), kConsentMissing);
    EXPECT_EQ(model.translatedText(), QString());

    // Consent is still missing here, so blank text takes precedence over the consent message.
    model.setSourceText(QStringLiteral("   "));
    model.translateNow();
    EXPECT_EQ(model.statusMessage(), std::nullopt) << "blank text shows no status";
    EXPECT_EQ(service.calls.size(), 1u);
}

TEST_F(TranslatorModelTest, AFailureShowsItsTextAndEmptiesTheTranslation) {
    model.setSourceText(QStringLiteral("Hello"));
    model.translateNow();
    service.succeed(0, QStringLiteral("Hallo"), QStringLiteral("en"));
    model.translateNow();
    EXPECT_EQ(model.translatedText(), QStringLiteral("Hallo")) << "the old translation stays while it runs";
    // The status joins a fixed sentence and the error's own detail. The detected language goes
    // together with the translation it belonged to.
    service.answer(1, TranslationError::network(QStringLiteral("HTTP 429.")));
    EXPECT_EQ(model.statusMessage(), QStringLiteral("Google Translate could not be reached. HTTP 429."));
    EXPECT_EQ(model.translatedText(), QString());
    EXPECT_EQ(model.detectedSourceLanguage(), std::nullopt);
    EXPECT_FALSE(model.isTranslating());
}

TEST_F(TranslatorModelTest, OnlyTheNewestRequestIsShown) {
    model.setSourceText(QStringLiteral("one"));
    model.translateNow();
    model.setSourceText(QStringLiteral("two"));
    model.translateNow();
    ASSERT_EQ(service.calls.size(), 2u);
    EXPECT_TRUE(service.isCancelled(0)) << "the older request is cancelled";
    // A late reply to request 0 must neither fill in the translation nor end the busy state, which
    // now belongs to request 1.
    service.succeed(0, QStringLiteral("eins"));
    EXPECT_EQ(model.translatedText(), QString());
    EXPECT_TRUE(model.isTranslating());
    service.succeed(1, QStringLiteral("zwei"));
    EXPECT_EQ(model.translatedText(), QStringLiteral("zwei"));

    // A reply after Clear changes nothing either.
    model.translateNow();
    model.clear();
    // Counted after clear(), which may report a change of its own. Only the late reply is being
    // measured.
    const int before = changes;
    service.answer(2, TranslationError::invalidResponse());
    EXPECT_EQ(changes, before);
    EXPECT_FALSE(model.isTranslating());
    EXPECT_EQ(model.sourceText(), QString());
    EXPECT_EQ(model.statusMessage(), std::nullopt);
    EXPECT_EQ(model.targetLanguage(), QStringLiteral("de")) << "clear keeps the languages";
    clock.advance(1);
    EXPECT_EQ(service.calls.size(), 3u) << "clearing starts no typing pause";
}

TEST_F(TranslatorModelTest, SwapTurnsTheDirectionAndTranslatesBack) {
    // With a detected source, auto to fr becomes fr to de and the translation becomes the new
    // text. With nothing detected, "auto" cannot become a target, so "en" is expected. Without a
    // translation, es and it trade places and the typed text stays.
    const struct {
        const char* name;
        QString source, target;
        std::optional<QString> translation, detected;
        QString newSource, newTarget, newText;
    } cases[] = {
        {"detected source", QStringLiteral("auto"), QStringLiteral("fr"), QStringLiteral("Bonjour"),
         QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("de"), QStringLiteral("Bonjour")},
        {"nothing detected", QStringLiteral("auto"), QStringLiteral("fr"), QStringLiteral("Bonjour"),
         std::nullopt, QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("Bonjour")},
        {"before any translation", QStringLiteral("es"), QStringLiteral("it"), std::nullopt, std::nullopt,
         QStringLiteral("it"), QStringLiteral("es"), QStringLiteral("Hallo")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first means the new languages meet an empty text and send nothing. Since
        // clear() keeps the languages, each case has to set its own pair.
        model.clear();
        model.setLanguages(c.source, c.target);
        model.setSourceText(QStringLiteral("Hallo"));
        if (c.translation) {
            model.translateNow();
            service.succeed(service.calls.size() - 1, *c.translation, c.detected);
        }
        // Calls add up over the cases, so the swap is measured against the count so far.
        const std::size_t sent = service.calls.size();
        model.swapDirection();
        EXPECT_EQ(model.sourceLanguage(), c.newSource);
        EXPECT_EQ(model.targetLanguage(), c.newTarget);
        EXPECT_EQ(model.sourceText(), c.newText);
        ASSERT_EQ(service.calls.size(), sent + 1) << "one request, at once";
        EXPECT_EQ(service.calls.back().text, c.newText);
        EXPECT_EQ(service.calls.back().source, c.newSource);
        EXPECT_EQ(model.translatedText(), QString());
        // In the last case the pause started by setSourceText() is still running at the swap,
        // which has to end it.
        clock.advance(1);
        EXPECT_EQ(service.calls.size(), sent + 1) << "and no typing pause";
    }
}

TEST_F(TranslatorModelTest, CopyAndOpenInTheBrowser) {
    // With no translation yet, copying must leave the clipboard alone and must not announce a
    // copy.
    model.copyTranslation();
    EXPECT_EQ(clipboard.writes(), 0);
    EXPECT_FALSE(hud.isOnScreen());

    model.setSourceText(QStringLiteral("Hi"));
    model.translateNow();
    service.succeed(0, QStringLiteral("Salut"));
    model.copyTranslation();
    EXPECT_EQ(clipboard.text(), QStringLiteral("Salut"));
    EXPECT_EQ(hud.message(), QStringLiteral("Translation copied"));

    model.setSourceText(QStringLiteral(" \n "));
    EXPECT_FALSE(model.canOpenInGoogle());
    // Called even though canOpenInGoogle() is false, because the method has to refuse blank text
    // by itself and not rely on a disabled button.
    model.openInGoogle();
    EXPECT_TRUE(opened.empty());

    // Each odd character tests the encoding: a bare & would end the value after " a+b ", and the
    // outer blanks and the line break would be lost if the text were trimmed as it is for a
    // request.
    const QString typed = QStringLiteral(" a+b & c=d\n\u00e9t\u00e9 ");
    model.setSourceText(typed);
    model.openInGoogle();
    ASSERT_EQ(opened.size(), 1u);
    const QUrl& url = opened[0];
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.host(), TranslatorModel::websiteHost());
    EXPECT_EQ(url.path(), QStringLiteral("/"));
    EXPECT_TRUE(url.query(QUrl::FullyEncoded).startsWith(QStringLiteral("sl=auto&tl=de&text=")));
    EXPECT_TRUE(url.query(QUrl::FullyEncoded).endsWith(QStringLiteral("&op=translate")));
    EXPECT_TRUE(url.toEncoded().contains("a%2Bb")) << "a + must not reach the site as a space";
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), typed)
        << "the text as typed, neither trimmed nor cut";
}

}  // namespace
}  // namespace tolva
