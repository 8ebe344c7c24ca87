/*
 * Drives the preview controller through its life on a fake clock: showing, fading out, being
 * replaced, and running copy and open actions. The fixture wires the controller to fakes and keeps
 * the completion callback of the last link opened, so a test decides when an open succeeds or
 * fails. Much of what is checked depends on order, such as an answer that arrives after its
 * preview or its action has been superseded.
 */
#include <gtest/gtest.h>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include "fakes/fake_alert_presenter.h"
#include "ocr/ocr_preview_action.h"
#include "ocr/ocr_text_preview_controller.h"
#include "ocr/ocr_text_preview_panel.h"
#include "ocr/ocr_text_preview_view.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_display_list.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/fake/fake_window_system.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "support/settings_store.h"

namespace tolva {
namespace {

class OcrTextPreviewControllerTest : public ::testing::Test {
protected:
    // The member a is declared last, yet it can be used here because the constructor body runs
    // after every member has been initialised.
    OcrTextPreviewControllerTest() { displays.setDisplays({a}); }

    FakeScheduler clock;
    FakeDefaultsStore defaults;
    SettingsStore settings{defaults, clock};
    FakeWindowSystem windowSystem;
    FakeAlertPresenter presenter;
    FocusRestorer focus{windowSystem};
    Dialogs dialogs{presenter, focus, [](const QUrl&) { return true; }};
    HUD hud{clock, [] { return false; }, [] { return QPoint(10, 10); }};
    FakeClipboard clipboard;
    FakeDisplayList displays;
    std::vector<QUrl> opened;
    std::function<void(bool)> openDone;
    // Declared after the fakes it refers to, so it is destroyed before them. The last service is
    // null here; the test about handlers fills it with a function that is asked about URL schemes.
    OcrTextPreviewController preview{OcrTextPreviewController::Services{settings, clock, hud, clipboard,
                                                                        displays, dialogs, nullptr,
                                                                        [this](const QUrl& url, auto done) {
                                                                            // Nothing completes by itself: the URL is recorded
                                                                            // and the callback kept until the test calls
                                                                            // openDone. A second open overwrites the callback of
                                                                            // the first.
                                                                            opened.push_back(url);
                                                                            openDone = std::move(done);
                                                                        },
                                                                        nullptr}};
    DisplayGeometry a{1, Rect(0, 0, 1600, 900), Rect(0, 0, 1600, 870), 1};
};

TEST_F(OcrTextPreviewControllerTest, ShowsInTheCornerAndDismissesAfterItsDelay) {
    preview.show(QStringLiteral("Hello"), {}, 5, a);
    ASSERT_NE(preview.panel(), nullptr);
    EXPECT_TRUE(preview.panel()->isVisible());
    const QRect frame = preview.panel()->geometry();
    EXPECT_EQ(frame.width(), 380);
    // 20 in from the right and bottom edges of the visible frame (the
    // model's y grows upwards).
    EXPECT_EQ(frame, displays.screenSpace().toQtAligned(Rect(1600 - 20 - 380, 20, 380, frame.height())));
    EXPECT_EQ(preview.view()->headerText(), QStringLiteral("Text copied"));
    EXPECT_FALSE(preview.view()->translateButton()->isVisibleTo(preview.view()))
        << "no translation service, no Translate button";

    // 4.9 s is just short of the 5 s delay, and 0.2 s more makes 5.1. The panel still exists while
    // it fades and is gone only once kFadeOut has passed too.
    clock.advance(4.9);
    EXPECT_NE(preview.panel(), nullptr);
    clock.advance(0.2);
    EXPECT_TRUE(preview.isDismissing());
    clock.advance(OcrTextPreviewController::kFadeOut + 0.01);
    EXPECT_EQ(preview.panel(), nullptr);
}

TEST_F(OcrTextPreviewControllerTest, ANewPreviewReplacesOneThatIsFadingOut) {
    preview.show(QStringLiteral("first"), {}, 0, a);
    QTest::keyClick(preview.view(), Qt::Key_Escape);
    ASSERT_TRUE(preview.isDismissing());
    // Shown in the middle of the fade, with a barcode and no text, which changes the header to the
    // one for codes. No display is given this time.
    preview.show(QString(), {QStringLiteral("code")}, 0, std::nullopt);
    OcrTextPreviewPanel* second = preview.panel();
    EXPECT_EQ(preview.view()->headerText(), QStringLiteral("Code copied"));
    EXPECT_EQ(preview.view()->bodyText(), QStringLiteral("code"));
    // Long enough for the end of the first preview's fade to come due, had it been left on the
    // clock.
    clock.advance(10);
    EXPECT_EQ(preview.panel(), second)
        << "the old fade's end leaves the new preview alone; 0 s never dismisses";
    preview.dismissImmediately();
    EXPECT_EQ(preview.panel(), nullptr);
}

TEST_F(OcrTextPreviewControllerTest, ActionsCopyAndOpen) {
    preview.show(QStringLiteral("x"), {}, 0, a);
    preview.perform(
        {OcrPreviewAction::Kind::copy, QStringLiteral("Copy Link"), {}, {}, QStringLiteral("https://e.com")});
    EXPECT_EQ(clipboard.text(), QStringLiteral("https://e.com"));
    EXPECT_EQ(hud.message(), QStringLiteral("Copied"));
    preview.perform(
        {OcrPreviewAction::Kind::copyMarkdown, QStringLiteral("Copy as Markdown"), {}, {}, QString()});
    // The one write is the link copied above; a write of the empty string would have made it two.
    EXPECT_EQ(clipboard.writes(), 1) << "an empty Markdown copies nothing";
    preview.perform({OcrPreviewAction::Kind::open,
                     QStringLiteral("Open e.com"),
                     {},
                     QUrl(QStringLiteral("https://e.com")),
                     {}});
    ASSERT_EQ(opened.size(), 1u);
}

TEST_F(OcrTextPreviewControllerTest, ALinkNothingOpensIsReportedInThePanelWhichThenStays) {
    struct Case {
        const char* url;
        const char* notice;
    };
    const Case cases[] = {
        {"https://e.com", "No web browser is set up to open links."},
        {"mailto:ann@example.com", "No email program is set up to write to this address."},
        {"tel:%2B16502530000", "No program is set up to make calls."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        preview.show(QStringLiteral("x"), {}, 5, a);
        // The footer before any action, as the baseline for an open that succeeds.
        const QString quiet = preview.view()->footerText();
        preview.perform(
            {OcrPreviewAction::Kind::open, QStringLiteral("Open"), {}, QUrl(QString::fromUtf8(c.url)), {}});
        ASSERT_TRUE(openDone);
        openDone(true);
        EXPECT_EQ(preview.view()->footerText(), quiet) << "a link that opened changes nothing";
        EXPECT_TRUE(preview.hasPendingAutoDismiss());

        preview.perform(
            {OcrPreviewAction::Kind::open, QStringLiteral("Open"), {}, QUrl(QString::fromUtf8(c.url)), {}});
        // This is the callback of the second open, which replaced the one already answered with
        // true.
        openDone(false);
        EXPECT_EQ(preview.view()->footerText(), QString::fromUtf8(c.notice));
        EXPECT_FALSE(preview.hasPendingAutoDismiss()) << "the notice stays until the user dismisses it";
        // Twice the 5 s delay, so a timer that was still running would have taken the panel away.
        clock.advance(10);
        EXPECT_NE(preview.panel(), nullptr);
    }

    // An answer that comes after its preview was replaced touches the new one not.
    preview.perform({OcrPreviewAction::Kind::open,
                     QStringLiteral("Open"),
                     {},
                     QUrl(QStringLiteral("https://e.com")),
                     {}});
    // Taken out before the new preview is shown, so that the old action's answer can be delivered
    // afterwards.
    auto late = std::move(openDone);
    preview.show(QStringLiteral("y"), {}, 0, a);
    late(false);
    EXPECT_EQ(preview.view()->footerText(),
              QStringLiteral("Copied to clipboard \u00B7 Drag sideways to dismiss"));
}

// A notice belongs to the action that caused it: the next action, whatever
// it is, clears it, and an answer about an action the user has since
// followed with another says nothing.
TEST_F(OcrTextPreviewControllerTest, ANoticeGoesWithTheNextActionAndALateOneOfAnEarlierActionNeverShows) {
    preview.show(QStringLiteral("Call +1 650 253 0000 or see https://e.com"), {}, 0, a);
    const QString quiet = preview.view()->footerText();
    const OcrPreviewAction call{OcrPreviewAction::Kind::open,
                                QStringLiteral("Call"),
                                {},
                                QUrl(QStringLiteral("tel:%2B16502530000")),
                                {}};
    const OcrPreviewAction copy{
        OcrPreviewAction::Kind::copy, QStringLiteral("Copy Link"), {}, {}, QStringLiteral("https://e.com")};
    const OcrPreviewAction open{
        OcrPreviewAction::Kind::open, QStringLiteral("Open"), {}, QUrl(QStringLiteral("https://e.com")), {}};
    // Both kinds of follow-up are tried after a failed call: one that finishes at once and one
    // that has an answer of its own.
    for (const OcrPreviewAction& next : {copy, open}) {
        SCOPED_TRACE(next.title.toStdString());
        preview.perform(call);
        openDone(false);
        ASSERT_EQ(preview.view()->footerText(), QStringLiteral("No program is set up to make calls."));
        preview.perform(next);
        // Copying opens no link, so after it openDone would still be the call's callback; only the
        // open action has a new one to answer.
        if (next.kind == OcrPreviewAction::Kind::open) openDone(true);
        EXPECT_EQ(preview.view()->footerText(), quiet);
    }
    // The call fails only after the user went on to copy the link.
    preview.perform(call);
    // Held back so that the failure arrives after the copy, when the call is no longer the latest
    // action.
    auto late = std::move(openDone);
    preview.perform(copy);
    late(false);
    EXPECT_EQ(preview.view()->footerText(), quiet);
}

TEST_F(OcrTextPreviewControllerTest, TheMenuAsksForHandlersWithoutWaitingAndStartsAskingWhenThePreviewShows) {
    // Declared before the controller because its handler function keeps a reference to it.
    std::vector<QString> asked;
    // A second controller on the same fakes, with an empty opener, since this test opens nothing.
    OcrTextPreviewController withHandlers{OcrTextPreviewController::Services{
        settings, clock, hud, clipboard, displays, dialogs, nullptr, {}, [&](const QString& scheme) {
            asked.push_back(scheme);
            return true;
        }}};
    withHandlers.show(QStringLiteral("ann@example.com"), {}, 0, a);
    // Both schemes are asked about although the text holds only an email address. The clock has
    // not moved, so the questions went out within show itself, mailto first and each one once.
    EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("mailto"), QStringLiteral("tel")}))
        << "the first preview starts the background questions";
}

}  // namespace
}  // namespace tolva
