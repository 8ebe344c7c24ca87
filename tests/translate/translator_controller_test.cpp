/*
 * Tests the translator window from end to end: keys and clicks go into the real view, pass through
 * the controller and its model, and come out as calls on a translation service, with fakes around
 * them for settings, windows and clipboard. A request starts after a pause in typing, which passes
 * only when a test advances the fake scheduler, or at once from a picker, the swap button or
 * Ctrl+Return. With the fake service a test answers by the index of the call, so it decides the
 * order in which replies arrive. Focus and layout are waited for in the event loop instead.
 */
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "common/kept_panel.h"
#include "fakes/fake_panel_services.h"
#include "platform/fake/fake_clipboard.h"
#include "support/hud.h"
#include "translate/fake_translation_service.h"
#include "translate/local_http_server.h"
#include "translate/network/translation_service.h"
#include "translate/translator_controller.h"
#include "translate/translator_model.h"
#include "translate/translator_view.h"

namespace tolva {
namespace {

const RunningApplication kEditor{0x600001, 901, QStringLiteral("Editor")};
const RunningApplication kBrowser{0x700001, 902, QStringLiteral("Browser")};
const RunningApplication kOurs{0x500001, FakeWindowSystem::kOwnPid, QStringLiteral("Tarnwick")};

// The shared fakes come from the base FakePanelServices, which is built before the members here
// and destroyed after them, so the controller does not outlive them.
class TranslatorControllerTest : public testing::Test, protected FakePanelServices {
protected:
    TranslatorControllerTest() {
        // Runs before any controller exists. Every test thus starts from auto to German with
        // network translation accepted, and with the editor in front as the program that focus
        // goes back to.
        AppSettings initial = settings.settings();
        initial.translate = TranslatePreferences{QStringLiteral("auto"), QStringLiteral("de"), true};
        settings.setSettings(initial);
        windows.frontmost = kEditor;
    }

    // Built on first use, so a test can give its own service first.
    TranslatorController& controller() {
        if (!controller_) {
            if (!realService) {
                auto fake = std::make_unique<FakeTranslationService>();
                // The raw pointer is taken before the move, as realService is empty afterwards.
                // `service` stays null when a test has set a service of its own, so only tests
                // with the fake may answer through it.
                service = fake.get();
                realService = std::move(fake);
            }
            controller_ = std::make_unique<TranslatorController>(
                TranslatorController::Services{settings, scheduler, focus, windows, defaults, clipboard, hud,
                                               [this](const QUrl& url) {
                                                   // Addresses are recorded and reported as opened, so
                                                   // no browser starts during a test.
                                                   opened.push_back(url);
                                                   return true;
                                               },
                                               [] { return QPoint(10, 10); }},
                std::move(realService));
            controller_->onChange = [this] { ++changes; };
        }
        return *controller_;
    }
    // Needs a window that exists: the controller returns null for the view once a hidden window
    // has been let go, so show() comes first.
    TranslatorView& view() { return *controller().view(); }
    // Shows the window with the keyboard focus, as the desktop gives it.
    void showActive() {
        controller().show();
        controller().panel()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller().panel()));
    }

    FakeClipboard clipboard;
    HUD hud{scheduler, [] { return false; }, [] { return QPoint(10, 10); }};
    std::unique_ptr<ITranslationService> realService;
    FakeTranslationService* service = nullptr;
    std::vector<QUrl> opened;
    std::unique_ptr<TranslatorController> controller_;
    int changes = 0;
};

TEST_F(TranslatorControllerTest, OpensCentredOnTheScreenUnderThePointerAndKeepsItsFrame) {
    EXPECT_EQ(controller().panel(), nullptr) << "built on first show";
    controller().hide();
    EXPECT_EQ(changes, 0);

    controller().show();
    QWidget* panel = controller().panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Translate"));
    EXPECT_EQ(panel->minimumSize(), QSize(520, 380));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->geometry(), TranslatorController::defaultFrame(area));
    // On 1280 x 800 a window of 560 x 480 has its left edge at (1280 - 560) / 2 = 360 and its top
    // at (800 - 480) / 2 - 30 = 130.
    EXPECT_EQ(TranslatorController::defaultFrame(QRect(0, 0, 1280, 800)), QRect(360, 130, 560, 480))
        << "centred, 30 px above the middle";
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(windows.ownActivations.size(), 1u);
    // The test desktop may not have given the window the keyboard focus yet; then no widget has
    // it. The check fails only when some other widget holds the focus.
    EXPECT_TRUE(view().sourceEditor()->hasFocus() || !QApplication::focusWidget())
        << "the text gets the focus when the window has it";

    panel->resize(300, 200);
    EXPECT_GE(panel->width(), 520);
    EXPECT_GE(panel->height(), 380);

    controller().show();
    EXPECT_EQ(changes, 2) << "showing a shown window reports again";
    // The frame is written to the defaults when the window hides, so the geometry is changed
    // before that.
    panel->setGeometry(QRect(40, 50, 600, 500));
    controller().hide();
    EXPECT_EQ(defaults.value(TranslatorController::frameKey).toRect(), QRect(40, 50, 600, 500));
}

TEST_F(TranslatorControllerTest, TheCloseButtonHidesAndTheTextStays) {
    controller().show();
    QWidget* panel = controller().panel();
    QTest::keyClicks(view().sourceEditor(), QStringLiteral("Hello"));
    scheduler.advance(TranslatorModel::kTypingPause);
    service->succeed(0, QStringLiteral("Hallo"));
    // Focus is handed back only while the program itself is in front, so the test puts it there
    // before closing. The editor was in front when the window was shown and is therefore the one
    // activated.
    windows.frontmost = kOurs;
    // Enters through Qt's platform layer, as a click on the frame's close button would, and is
    // delivered synchronously so that the result can be checked right after it. This close only
    // hides the window; the panel->close() at the end comes from the program itself and goes
    // through.
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
        panel->windowHandle());
    EXPECT_FALSE(controller().isPanelVisible());
    ASSERT_EQ(windows.activated.size(), 1u);
    EXPECT_EQ(windows.activated[0], kEditor);
    controller().show();
    EXPECT_EQ(controller().panel(), panel);
    EXPECT_EQ(view().sourceEditor()->toPlainText(), QStringLiteral("Hello"));
    EXPECT_EQ(view().translationLabel()->text(), QStringLiteral("Hallo"));
    EXPECT_TRUE(panel->close()) << "quitting may close it";
}

// A translator left hidden a while is let go; built again, it shows the
// text, languages and translation it had, in the frame it had.
TEST_F(TranslatorControllerTest, AWindowLeftHiddenIsLetGoAndComesBackAsItWas) {
    controller().show();
    // Turns null by itself when the widget is destroyed, so the test can see the window being let
    // go without touching freed memory.
    QPointer<QWidget> panel = controller().panel();
    panel->setGeometry(QRect(40, 50, 600, 500));
    QTest::keyClicks(view().sourceEditor(), QStringLiteral("Hello"));
    scheduler.advance(TranslatorModel::kTypingPause);
    service->succeed(0, QStringLiteral("Hallo"));
    controller().hide();
    // One second short of the limit here and two more below, so the limit falls between the two
    // checks.
    scheduler.advance(KeptPanel::kHiddenKeepSeconds - 1);
    ASSERT_TRUE(panel) << "kept for a quick return";
    scheduler.advance(2);
    EXPECT_FALSE(panel);
    EXPECT_EQ(controller().view(), nullptr);

    controller().show();
    ASSERT_NE(controller().panel(), nullptr);
    // The frame comes back as it was on hiding; the text and the translation come from the model,
    // which outlives the window.
    EXPECT_EQ(controller().panel()->geometry(), QRect(40, 50, 600, 500));
    EXPECT_EQ(view().sourceEditor()->toPlainText(), QStringLiteral("Hello"));
    EXPECT_EQ(view().translationLabel()->text(), QStringLiteral("Hallo"));
    QTest::keyClicks(view().sourceEditor(), QStringLiteral(" world"));
    scheduler.advance(TranslatorModel::kTypingPause);
    // Two in all: "Hello" before the window went, and this one. Filling the new view therefore
    // sent no request of its own.
    EXPECT_EQ(service->calls.size(), 2u) << "the new view drives the same model";
}

TEST_F(TranslatorControllerTest, FocusGoesBackToTheProgramUsedLastAndOnlyWhileWeAreInFront) {
    windows.frontmost = kOurs;
    controller().show();  // from our own menu: nothing to go back to
    controller().hide();
    EXPECT_TRUE(windows.activated.empty());

    windows.frontmost = kEditor;
    controller().show();
    // The browser is in front when the window loses its activation. At that event the controller
    // notes who is there, so the browser replaces the editor as the program to go back to.
    windows.frontmost = kBrowser;
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(controller().panel(), &deactivate);
    windows.frontmost = kOurs;
    controller().hide();
    ASSERT_EQ(windows.activated.size(), 1u);
    EXPECT_EQ(windows.activated[0], kBrowser);

    windows.activated.clear();
    windows.frontmost = kEditor;
    controller().show();
    // No deactivation event this time: what counts is who is in front at the moment of hiding.
    // Activating the editor now would take the focus from the browser the user has moved to.
    windows.frontmost = kBrowser;
    controller().hide();
    EXPECT_TRUE(windows.activated.empty()) << "another program in front keeps it";
}

TEST_F(TranslatorControllerTest, TypingIsDebouncedIntoOneRequest) {
    showActive();
    TranslatorView& v = view();
    EXPECT_FALSE(v.translateButton()->isEnabled());
    EXPECT_EQ(v.statusLabel()->text(),
              QStringLiteral("Text is sent to Google Translate only when you translate."));
    // Nine keys 0.1 s apart: each one starts the typing wait again, so after 0.9 s nothing has
    // been sent, and the one request after the pause holds the whole text.
    for (const QChar c : QStringLiteral("Guten Tag")) {
        QTest::keyClick(v.sourceEditor(), c.toLatin1());
        scheduler.advance(0.1);
    }
    EXPECT_TRUE(service->calls.empty());
    EXPECT_TRUE(v.translateButton()->isEnabled());
    EXPECT_TRUE(v.openButton()->isEnabled());
    EXPECT_FALSE(v.copyButton()->isEnabled());
    scheduler.advance(TranslatorModel::kTypingPause);
    ASSERT_EQ(service->calls.size(), 1u);
    EXPECT_EQ(service->calls[0].text, QStringLiteral("Guten Tag"));
    EXPECT_TRUE(v.progress()->isVisibleTo(&v));
    EXPECT_TRUE(v.translateButton()->isEnabled()) << "Translate again starts a newer request";

    service->succeed(0, QStringLiteral("Good day"), QStringLiteral("de"));
    EXPECT_FALSE(v.progress()->isVisibleTo(&v));
    EXPECT_EQ(v.translationLabel()->text(), QStringLiteral("Good day"));
    EXPECT_EQ(v.detectedLabel()->text(), QStringLiteral("Detected: German"));
    EXPECT_TRUE(v.copyButton()->isEnabled());

    // Ctrl+Return translates at once.
    QTest::keyClick(v.sourceEditor(), Qt::Key_Return, Qt::ControlModifier);
    // The scheduler has not moved since the key, so this request cannot have come from the typing
    // pause.
    EXPECT_EQ(service->calls.size(), 2u);
    EXPECT_EQ(v.sourceEditor()->toPlainText(), QStringLiteral("Guten Tag")) << "no line break typed";
}

TEST_F(TranslatorControllerTest, SwapCopyAndClearFromTheWindow) {
    controller().show();
    TranslatorView& v = view();
    QTest::keyClicks(v.sourceEditor(), QStringLiteral("Hello"));
    // The scheduler stands still from here until the last lines of the test, so each request comes
    // from the action itself and not from the typing pause.
    v.targetPicker()->setCurrentIndex(v.targetPicker()->findData(QStringLiteral("fr")));
    ASSERT_EQ(service->calls.size(), 1u) << "a language chosen in the picker translates at once";
    EXPECT_EQ(service->calls[0].target, QStringLiteral("fr"));
    service->succeed(0, QStringLiteral("Bonjour"), QStringLiteral("en"));

    QTest::mouseClick(v.copyButton(), Qt::LeftButton);
    EXPECT_EQ(clipboard.text(), QStringLiteral("Bonjour"));
    EXPECT_EQ(hud.message(), QStringLiteral("Translation copied"));

    // The source was auto, but the reply named English as detected, so the swap has a language to
    // put in the target: auto to fr becomes fr to en, and the translation becomes the text. Both
    // pickers and the editor change, yet together they may start only one request.
    QTest::mouseClick(v.swapButton(), Qt::LeftButton);
    EXPECT_EQ(v.sourcePicker()->currentData().toString(), QStringLiteral("fr"));
    EXPECT_EQ(v.targetPicker()->currentData().toString(), QStringLiteral("en"));
    EXPECT_EQ(v.sourceEditor()->toPlainText(), QStringLiteral("Bonjour"));
    ASSERT_EQ(service->calls.size(), 2u) << "the swap's own request, and only that";
    EXPECT_EQ(service->calls[1].text, QStringLiteral("Bonjour"));
    EXPECT_EQ(service->calls[1].source, QStringLiteral("fr"));
    EXPECT_EQ(service->calls[1].target, QStringLiteral("en"));
    // "Bonjour" is now the text to translate, so the placeholder stands here until the new request
    // is answered.
    EXPECT_EQ(v.translationLabel()->text(), QStringLiteral("Translation appears here."));

    QTest::mouseClick(v.openButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);

    QTest::mouseClick(v.clearButton(), Qt::LeftButton);
    EXPECT_EQ(v.sourceEditor()->toPlainText(), QString());
    EXPECT_FALSE(v.translateButton()->isEnabled());
    EXPECT_FALSE(v.copyButton()->isEnabled());
    EXPECT_FALSE(v.openButton()->isEnabled());
    EXPECT_EQ(v.sourcePicker()->currentData().toString(), QStringLiteral("fr")) << "the languages stay";
    // Gives a wait left over from the typing or from the changed texts time to fire; after
    // clearing there is nothing to send.
    scheduler.advance(1);
    EXPECT_EQ(service->calls.size(), 2u);
}

TEST_F(TranslatorControllerTest, ALateReplyOfAnOlderRequestIsDropped) {
    controller().show();
    TranslatorView& v = view();
    QTest::keyClicks(v.sourceEditor(), QStringLiteral("one"));
    scheduler.advance(TranslatorModel::kTypingPause);
    QTest::keyClicks(v.sourceEditor(), QStringLiteral(" two"));
    scheduler.advance(TranslatorModel::kTypingPause);
    ASSERT_EQ(service->calls.size(), 2u);
    // Request 1, for "one two", is answered before request 0, for "one". If the window took
    // whatever came last, it would end with "eins" under the text "one two".
    service->succeed(1, QStringLiteral("eins zwei"));
    service->succeed(0, QStringLiteral("eins"));
    EXPECT_EQ(v.translationLabel()->text(), QStringLiteral("eins zwei"));
    EXPECT_FALSE(v.progress()->isVisibleTo(&v));
}

TEST_F(TranslatorControllerTest, ConsentAndDefaultsComeFromTheSettings) {
    AppSettings next = settings.settings();
    next.translate.hasAcceptedNetworkTranslation = false;
    settings.setSettings(next);
    showActive();
    TranslatorView& v = view();
    QTest::keyClicks(v.sourceEditor(), QStringLiteral("Hello"));
    // Ctrl+Return skips the typing pause, so the empty list of calls shows that the missing
    // consent held the request back and not a wait.
    QTest::keyClick(v.sourceEditor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(service->calls.empty());
    EXPECT_EQ(v.statusLabel()->text(),
              QStringLiteral("Google Translate is off. Enable it in Settings \u203A Translate."));

    next.translate = TranslatePreferences{QStringLiteral("en"), QStringLiteral("ja"), true};
    settings.setSettings(next);
    // With consent given and "Hello" still in the editor, taking over the new languages translates
    // at once; nothing has to be typed again.
    controller().applyDefaults();
    EXPECT_EQ(v.sourcePicker()->currentData().toString(), QStringLiteral("en"));
    EXPECT_EQ(v.targetPicker()->currentData().toString(), QStringLiteral("ja"));
    ASSERT_EQ(service->calls.size(), 1u);
    EXPECT_EQ(service->calls[0].target, QStringLiteral("ja"));
}

TEST_F(TranslatorControllerTest, TheFooterLineWrapsInsteadOfBeingCut) {
    showActive();
    controller().panel()->resize(TranslatorView::kMinimumSize);
    QLabel* status = view().statusLabel();
    // The label has no usable width until the layout has run. The events processed next let the
    // new size and the wrapping settle before anything is measured.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->width() > 0; }));
    QApplication::processEvents();
    EXPECT_EQ(status->text(), QStringLiteral("Text is sent to Google Translate only when you translate."));
    EXPECT_TRUE(status->wordWrap());
    // Laid out at its width, the whole text fits the height it was given.
    EXPECT_LE(status->heightForWidth(status->width()), status->height())
        << status->width() << "x" << status->height();
}

// At the default size the note about Google Translate stands on one line
// beside the buttons.
TEST_F(TranslatorControllerTest, TheNoteFitsOneLineAtTheDefaultSize) {
    showActive();
    controller().panel()->resize(TranslatorController::kDefaultSize);
    QLabel* status = view().statusLabel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->width() > 0; }));
    QApplication::processEvents();
    ASSERT_EQ(status->text(), QStringLiteral("Text is sent to Google Translate only when you translate."));
    const int oneLine = status->fontMetrics().horizontalAdvance(status->text());
    EXPECT_GE(status->contentsRect().width(), oneLine)
        << "note " << status->width() << " for " << oneLine << "; buttons " << view().openButton()->width()
        << " " << view().copyButton()->width() << " " << view().clearButton()->width() << " "
        << view().translateButton()->width();
    // Each wrapped line adds about one line spacing to the height, so less than two spacings means
    // a single line.
    EXPECT_LT(status->heightForWidth(status->width()), 2 * status->fontMetrics().lineSpacing());
    // For a person to look at.
    QDir().mkpath(QStringLiteral(TOLVA_TESTS_BUILD_DIR "/artefacts"));
    // The picture is not compared with anything. Its folder is made first because save() does not
    // create one.
    view().grab().save(QStringLiteral(TOLVA_TESTS_BUILD_DIR "/artefacts/translator-footer-default.png"));
}

// The window against the real client and a server that never answers: the
// window stays usable, and the wait ends with the timeout's text.
TEST_F(TranslatorControllerTest, AStalledServerNeverFreezesTheWindow) {
    LocalHttpServer server;
    server.stall();
    // Must be set before showActive(), which builds the controller. The client shares the test's
    // scheduler, so its timeouts pass when the test advances the clock, while the requests still
    // need the real event loop.
    realService = std::make_unique<TranslationService>(scheduler, server.url());
    showActive();
    TranslatorView& v = view();
    QTest::keyClicks(v.sourceEditor(), QStringLiteral("Hello"));
    QTest::keyClick(v.sourceEditor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 5000));
    EXPECT_TRUE(v.progress()->isVisibleTo(&v));
    QTest::keyClicks(v.sourceEditor(), QStringLiteral(" world"));
    EXPECT_EQ(v.sourceEditor()->toPlainText(), QStringLiteral("Hello world"));
    // Starts a second request while the first is still open. Letting the idle wait run out must
    // then leave the timeout's text and no progress bar, whichever exchange it belonged to.
    QTest::keyClick(v.sourceEditor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 2; }, 5000));
    scheduler.advance(TranslationService::kIdleTimeout + 0.1);
    EXPECT_EQ(v.statusLabel()->text(),
              QStringLiteral("Google Translate could not be reached. The request timed out."));
    EXPECT_FALSE(v.progress()->isVisibleTo(&v));
}

}  // namespace
}  // namespace tolva
