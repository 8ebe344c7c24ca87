/*
 * Drives the floating media window through its controller against fakes. Opening a link builds a
 * page through the factory, the tests call that page's host callbacks as an engine would, and the
 * outcome is read from the calls the page recorded, the window's state and the HUD text. Scheduled
 * work runs when a test advances the fake scheduler, so timeouts and slides need no real waiting.
 * A test builds the controller first and touches the page only once a window has been opened,
 * because the page pointer is null until then. Page layout and the link prompt are tested on their
 * own.
 */
#include <gtest/gtest.h>
#include <QJsonValue>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

#include "common/floating_snip_panel.h"
#include "common/pin_closure_button.h"
#include "fakes/fake_alert_presenter.h"
#include "media/fake_media_web_page.h"
#include "media/floating_media_window.h"
#include "media/media_browse_bar.h"
#include "media/media_content_view.h"
#include "media/media_controller.h"
#include "media/media_toolbar_view.h"
#include "media/media_url_prompt.h"
#include "media/media_web_module.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/fake/fake_window_system.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "support/settings_store.h"

namespace tolva {
namespace {

// The value of v= is the id that the player page's HTML has to contain when this link is opened.
const QString kVideo = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");

// Counts the presses that reach the object it watches.
class PressCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) ++presses;
        // Returning false passes the event on to the watched object, so counting a press does not
        // swallow it.
        return false;
    }
};

class MediaWindowTest : public testing::Test {
protected:
    // Wires the window to the fixture's members. The lambdas capture this and read the flags when
    // they are called, so a test can change handOverWorks, refusal or promptAnswer after the
    // controller has been built.
    FloatingMediaWindow::Services services() {
        return FloatingMediaWindow::Services{
            settings,
            scheduler,
            hud,
            windows,
            defaults,
            [this](const IMediaWebPage::Config& c,
                   const IMediaWebPage::Host& h) -> std::unique_ptr<IMediaWebPage> {
                // A null page plays the part of an engine that cannot be started; page and
                // pagesMade then stay as they were.
                if (!engineAvailable) return nullptr;
                auto p = std::make_unique<FakeMediaWebPage>(c, h);
                // Ownership goes to the caller with the returned pointer. This raw copy is for the
                // tests to look at and is valid only while the window keeps the page.
                page = p.get();
                ++pagesMade;
                return p;
            },
            QStringLiteral("/tmp/profile"),
            MediaServiceAddresses{},
            [this](const QUrl& url, std::function<void(bool)> done) {
                // Recorded before the outcome is reported, so opened counts attempts, including
                // those that fail.
                opened.push_back(url);
                done(handOverWorks);
            },
            [this] { return buttonHeld; },
            [] {
                // A fixed display layout keeps window placement independent of the screens of the
                // machine running the tests.
                return std::vector<FloatingMediaGeometry::Display>{
                    {Rect{0, 0, 1440, 900}, Rect{0, 0, 1440, 875}}};
            },
            [this](const QString& current, QWidget* window, auto done) {
                // Answers inside the call, so no prompt is left waiting when the test goes on.
                prompts.push_back(current);
                promptWindows.push_back(window);
                done(promptAnswer);
            },
            [this] { return refusal; }};
    }

    // The controller gets its own prompt callback besides the one inside services. Both record
    // into the same two lists, so prompts counts a prompt whichever way it was asked for.
    void makeController() {
        controller = std::make_unique<MediaController>(
            services(), [this](const QString& current, QWidget* window, auto done) {
                prompts.push_back(current);
                promptWindows.push_back(window);
                done(promptAnswer);
            });
        // Counts every notification from here on, those of opening included; a test interested in
        // one action resets changes to zero first.
        controller->onChange = [this] { ++changes; };
    }

    // What the page posts, as the engine hands it over.
    void post(const QJsonValue& name, const QJsonValue& body) {
        page->host.onMessage(name, body);
        // Runs whatever the message has queued, so the caller can check the effect on its next
        // line.
        scheduler.runDue();
    }

    // Order matters here: settings and hud are built from members declared above them, and the
    // controller, declared further down, is destroyed before the services it was given.
    FakeScheduler scheduler;
    FakeDefaultsStore defaults;
    SettingsStore settings{defaults, scheduler};
    FakeWindowSystem windows;
    HUD hud{scheduler, [] { return true; }, [] { return QPoint(5, 5); }};
    // Set by the factory for each page it makes, and null before the first one.
    FakeMediaWebPage* page = nullptr;
    bool engineAvailable = true;
    int pagesMade = 0;
    std::vector<QUrl> opened;
    bool handOverWorks = true;
    QString refusal;
    bool buttonHeld = false;
    std::vector<QString> prompts;
    std::vector<QWidget*> promptWindows;
    // Empty means that the prompt was cancelled.
    std::optional<QUrl> promptAnswer;
    std::unique_ptr<MediaController> controller;
    int changes = 0;
};

TEST_F(MediaWindowTest, AVideoLinkLoadsThePlayerPageAndFallsBackOnceWhenItNeverGetsReady) {
    makeController();
    controller->open(QUrl(kVideo));
    FloatingMediaWindow* w = controller->window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(controller->isWindowVisible());
    // The link is remembered as soon as it is opened, even though this video never gets ready.
    EXPECT_EQ(settings.settings().media.lastURL, kVideo);
    ASSERT_EQ(page->htmls.size(), 1u);
    EXPECT_TRUE(page->htmls[0].contains(QStringLiteral("videoId: 'dQw4w9WgXcQ'")));
    EXPECT_EQ(w->mode(), FloatingMediaWindow::Mode::video);
    EXPECT_TRUE(w->usingPlayerPage());

    // The fallback waits 15 seconds. At 14.9 nothing has been loaded yet, and the next 0.2 brings
    // the total to 15.1, just past the limit.
    scheduler.advance(14.9);
    EXPECT_TRUE(page->loads.empty());
    scheduler.advance(0.2);
    ASSERT_EQ(page->loads.size(), 1u);
    EXPECT_EQ(page->loads[0].toString(), kVideo);
    EXPECT_EQ(w->mode(), FloatingMediaWindow::Mode::browse);
    EXPECT_TRUE(w->didFallBack());
    EXPECT_EQ(hud.message(), QStringLiteral("Opening the full YouTube page"));
    // A full web page needs more room than the video alone, so falling back also grows the window
    // to at least 960 by 680.
    const Rect frame = w->panel()->frame();
    EXPECT_GE(frame.width(), 960);
    EXPECT_GE(frame.height(), 680);

    // An error after the fallback changes nothing more.
    post("mediaError", "150");
    EXPECT_EQ(page->loads.size(), 1u);
}

TEST_F(MediaWindowTest, ReadyCancelsTheFallbackAndAnErrorFallsBackAtOnce) {
    makeController();
    controller->open(QUrl(kVideo));
    FloatingMediaWindow* w = controller->window();
    post("mediaStatus", "ready");
    EXPECT_FALSE(w->fallbackPending());
    EXPECT_TRUE(page->ranScriptContaining(QStringLiteral("var muted = false")));
    // Twice the fallback delay, so a timer that ready had failed to cancel would have loaded the
    // watch page by now.
    scheduler.advance(30);
    EXPECT_TRUE(page->loads.empty());
    EXPECT_EQ(w->mode(), FloatingMediaWindow::Mode::video);

    // The player plays another video, then reports an error.
    post("mediaStatus", "video:otherId_1");
    EXPECT_EQ(w->currentVideoId(), QStringLiteral("otherId_1"));
    // An id with a space in it is not accepted. The report is dropped and the last good id stays,
    // which matters because the fallback address is built from it.
    post("mediaStatus", "video:bad id");
    EXPECT_EQ(w->currentVideoId(), QStringLiteral("otherId_1"));
    post("mediaError", "101");
    // No time has been advanced since the error, so this load did not come from the timer. It goes
    // to the watch page of otherId_1, the video playing now, and not to the one first opened.
    ASSERT_EQ(page->loads.size(), 1u);
    EXPECT_EQ(page->loads[0].toString(), QStringLiteral("https://www.youtube.com/watch?v=otherId_1"));
    EXPECT_TRUE(w->didFallBack());
}

TEST_F(MediaWindowTest, AnotherSiteBrowsesAndLearnsTheVideoFromTheUrlMonitor) {
    makeController();
    controller->open(QUrl(QStringLiteral("https://www.youtube.com/")));
    FloatingMediaWindow* w = controller->window();
    EXPECT_EQ(w->mode(), FloatingMediaWindow::Mode::browse);
    ASSERT_EQ(page->loads.size(), 1u);
    EXPECT_FALSE(w->currentVideoId());
    // Without a known video there is nothing to switch back to, so the button stays off until the
    // page reports a watch address.
    EXPECT_FALSE(w->content()->toolbar()->browseButton->isEnabled());
    // An address without a video teaches the window nothing. The watch address that follows gives
    // it the value of v=, abcDEF.
    post("mediaStatus", "url:https://example.com/a");
    EXPECT_FALSE(w->currentVideoId());
    post("mediaStatus", "url:https://www.youtube.com/watch?v=abcDEF");
    EXPECT_EQ(w->currentVideoId(), QStringLiteral("abcDEF"));
    EXPECT_TRUE(w->content()->toolbar()->browseButton->isEnabled());
    // Back to the video alone: the player page, at the video-mode frame.
    w->enterVideoMode();
    EXPECT_EQ(w->mode(), FloatingMediaWindow::Mode::video);
    EXPECT_TRUE(page->htmls.back().contains(QStringLiteral("videoId: 'abcDEF'")));
    // A mediaError while browsing is logged only.
    w->enterBrowseMode();
    // Taken after the switch to browsing, which may load a page itself, so only a load caused by
    // the error could raise the count.
    const size_t loads = page->loads.size();
    post("mediaError", "5");
    EXPECT_EQ(page->loads.size(), loads);
}

TEST_F(MediaWindowTest, MessageFloodsAreCut) {
    makeController();
    controller->open(QUrl(kVideo));
    FloatingMediaWindow* w = controller->window();
    // Calls the host directly instead of using post, so all 5000 messages arrive before the
    // scheduler runs once. Numbering starts at 0, which makes the expected id39 the fortieth
    // message.
    for (int i = 0; i < 5000; ++i) page->host.onMessage("mediaStatus", QStringLiteral("video:id%1").arg(i));
    scheduler.runDue();
    // The budget's last admitted message is the newest one handled.
    EXPECT_EQ(w->currentVideoId(), QStringLiteral("id39"));
}

TEST_F(MediaWindowTest, SlidesOffAndBackAndSaysHowToBringItBack) {
    AppSettings s = settings.settings();
    // With no shortcut set, the toast has only the tray menu to point to.
    s.setCombo(std::nullopt, HotkeyAction::hideMedia);
    settings.setSettings(s);
    makeController();
    controller->open(QUrl(kVideo));
    FloatingMediaWindow* w = controller->window();
    const Rect before = w->panel()->frame();
    // Opening may have sent notifications of its own; starting from zero leaves those of the
    // slide.
    changes = 0;

    controller->toggleVisibility();
    EXPECT_TRUE(w->isSliding());
    EXPECT_EQ(hud.message(), QStringLiteral("Video hidden — bring it back from the tray menu"));
    controller->toggleVisibility();  // still sliding: nothing
    w->show(true);                   // nothing either
    // isSliding is true from the start of the movement, while isSlidOff turns true when it has
    // finished. The two calls above fall in between and must not start a second movement.
    EXPECT_FALSE(w->isSlidOff());
    scheduler.advance(FloatingMediaWindow::kSlideOffDuration);
    EXPECT_TRUE(w->isSlidOff());
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(controller->isSlidOff());
    // The whole slide is reported once, and the ignored calls add no report.
    EXPECT_EQ(changes, 1);

    controller->toggle();  // slid off: slides back, no close
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isSliding());
    scheduler.advance(FloatingMediaWindow::kRevealDuration);
    EXPECT_FALSE(w->isSlidOff());
    // Sliding back has to restore the exact frame, or the window would drift a little with every
    // hide.
    EXPECT_EQ(w->panel()->frame(), before);

    // With a shortcut the toast names it the Linux way.
    s = settings.settings();
    s.setCombo(KeyCombo{4, ModifierSet::control | ModifierSet::option}, HotkeyAction::hideMedia);
    settings.setSettings(s);
    w->hideTemporarily();
    EXPECT_EQ(hud.message(), QStringLiteral("Video hidden — Ctrl+Alt+H to bring it back"));
    w->close();  // closing mid-slide: the completion does nothing
    scheduler.advance(1);
    EXPECT_FALSE(w->isSlidOff());
    EXPECT_FALSE(w->isVisible());
    // Closing also pauses the player by script, so a closed window does not go on playing.
    EXPECT_TRUE(page->ranScriptContaining(QStringLiteral("pauseVideo")));
}

TEST(MediaContentViewTest, ThePageLiesBelowTheBarsAndInsideTheBorder) {
    // The engine draws a see-through page over any widget on top of it, so
    // nothing may lie on the page's frame.
    struct Case {
        QSize size;
        bool browsing;
    };
    // 720 by 405 and 320 by 180 are exactly 16:9, so a bar cannot take height from them without
    // the video getting narrower to keep its shape. 720 by 600 has height to spare. The browsing
    // cases cover a large window and a very small one.
    const Case cases[] = {{{720, 405}, false},
                          {{720, 600}, false},
                          {{320, 180}, false},
                          {{960, 680}, true},
                          {{320, 180}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.size.width() << "x" << c.size.height() << " browsing " << c.browsing);
        // There is no delete because the page ends up inside the view's widget tree, as mapTo
        // below requires, and Qt deletes it together with the view.
        auto* page = new QWidget;
        MediaContentView view(page);
        view.setBrowsing(c.browsing, true);
        view.resize(c.size);
        // Qt can put off laying out a hidden widget, so the geometry is read only after the view
        // has been shown.
        view.show();
        const QRect container = view.webContainer()->geometry();
        const QRect pageFrame(page->mapTo(&view, QPoint(0, 0)), page->size());
        ASSERT_FALSE(pageFrame.isEmpty());
        // Two pixels on each side of the container are kept for the border, and the page has to
        // fit within what remains.
        EXPECT_TRUE(container.adjusted(2, 2, -2, -2).contains(pageFrame))
            << "the border shows around the page";
        EXPECT_FALSE(pageFrame.intersects(view.toolbar()->geometry()));
        if (c.browsing) {
            // While browsing, the container fills the view and the bars lie inside it, so the page
            // has to stay clear of the browse bar as well as the toolbar.
            EXPECT_EQ(container, view.rect());
            EXPECT_FALSE(pageFrame.intersects(view.browseBar()->geometry()));
        } else {
            EXPECT_EQ(container.bottom(), view.rect().bottom()) << "the video sits at the bottom";
            // The video keeps its 16:9 shape up to rounding: a width of 720 gives 405 exactly, but
            // 719 would give about 404.4, hence the tolerance of one pixel.
            EXPECT_NEAR(container.width() * 9.0 / 16.0, container.height(), 1.0);
        }
        // The same two pixels of border as above. Checking for equality also rules out a bare
        // strip under the page.
        EXPECT_EQ(pageFrame.bottom(), container.bottom() - 2) << "the page reaches down to the border";
    }
}

TEST_F(MediaWindowTest, DraggingTheVideoMovesTheWindowAndBrowsingGivesThePageEveryPress) {
    makeController();
    controller->open(QUrl(kVideo));
    FloatingMediaWindow* w = controller->window();
    ASSERT_NE(w, nullptr);
    // The mouse events below go to the native window, so it has to exist and be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->panel()));
    PressCounter pagePresses;
    page->view->installEventFilter(&pagePresses);
    // Events are sent to the native window and not to the page's widget, so that Qt picks the
    // receiver as it does for a real press and the window can take a drag before the page sees it.
    QWindow* handle = w->panel()->windowHandle();
    const QPoint onVideo = page->view->mapTo(w->panel(), page->view->rect().center());
    const QPoint start = w->panel()->pos();

    // Video mode: a drag moves the window and the page never sees it (a page
    // drawn by another process is told to hold its presses back).
    EXPECT_TRUE(page->dragsWindow);
    QTest::mousePress(handle, Qt::LeftButton, {}, onVideo);
    QTest::mouseMove(handle, onVideo + QPoint(40, 30));
    // By now the window has followed the pointer by (40, 30), so the pointer is back at onVideo in
    // window coordinates. Releasing at the shifted point would mean moving the window further.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, onVideo);
    EXPECT_EQ(w->panel()->pos(), start + QPoint(40, 30));
    EXPECT_EQ(pagePresses.presses, 0);
    // A click without a drag is the page's.
    QTest::mouseClick(handle, Qt::LeftButton, {}, onVideo);
    EXPECT_EQ(pagePresses.presses, 1);
    EXPECT_EQ(w->panel()->pos(), start + QPoint(40, 30));

    // Browsing: the page gets the press and the window stays.
    w->enterBrowseMode();
    EXPECT_FALSE(page->dragsWindow);
    // Measured again, because browsing lays the page out differently and may resize or move the
    // window, so the earlier points no longer hold.
    const QPoint onPage = page->view->mapTo(w->panel(), page->view->rect().center());
    const QPoint browsing = w->panel()->pos();
    QTest::mousePress(handle, Qt::LeftButton, {}, onPage);
    QTest::mouseMove(handle, onPage + QPoint(40, 30));
    // The window has not moved this time, so the release stays at the shifted point.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, onPage + QPoint(40, 30));
    // The click in video mode made it 1, and this press makes it 2.
    EXPECT_EQ(pagePresses.presses, 2);
    EXPECT_EQ(w->panel()->pos(), browsing);
}

TEST_F(MediaWindowTest, ClickThroughLetsClicksPassUntilMadeInteractive) {
    makeController();
    controller->open(QUrl(kVideo));
    FloatingMediaWindow* w = controller->window();
    // The panel and its content each keep a click-through state. Both have to change together, and
    // the toolbar button has to offer the way back.
    controller->setClickThrough(true);
    EXPECT_TRUE(w->panel()->isClickThrough());
    EXPECT_TRUE(w->content()->isClickThrough());
    EXPECT_EQ(w->content()->toolbar()->clickThroughButton->label(), QStringLiteral("Unlock click-through"));
    EXPECT_EQ(hud.message(), QStringLiteral("Click-through on — turn it off from the tray menu"));
    EXPECT_TRUE(controller->isClickThrough());
    // A window that lets clicks through cannot be unlocked by clicking it, so the controller
    // offers this way out from elsewhere, the tray menu named in the toast.
    controller->makeInteractive();
    EXPECT_FALSE(w->panel()->isClickThrough());
    EXPECT_FALSE(controller->isClickThrough());
}

TEST_F(MediaWindowTest, OpacityIsClampedShownAndStoredOnlyWhenItChanges) {
    makeController();
    controller->open(QUrl(kVideo));
    FloatingMediaWindow* w = controller->window();
    // The starting opacity, which the toolbar shows as a whole percentage.
    EXPECT_DOUBLE_EQ(w->content()->opacity(), 0.9);
    EXPECT_EQ(w->content()->toolbar()->opacityPercent(), 90);
    struct Case {
        double in, out;
    };
    // Values are held between 0.2 and 1.0, so 0.05 becomes 0.2, 1.3 becomes 1.0 and 0.5 passes
    // unchanged. NaN has no place in that range and gives the default 0.9, not the 0.5 set just
    // before it. The stored setting has to match what is shown each time.
    for (const Case c : {Case{0.05, 0.2}, Case{1.3, 1.0}, Case{0.5, 0.5}, Case{std::nan(""), 0.9}}) {
        w->applyOpacity(c.in);
        EXPECT_DOUBLE_EQ(w->content()->opacity(), c.out);
        EXPECT_DOUBLE_EQ(settings.settings().media.opacity, c.out);
        // What shows behind a see-through page drawn in a window of its own.
        EXPECT_NEAR(page->backdrop.alphaF(), c.out, 0.01);
        // rgb() leaves the alpha out, so this checks that the colour stays black at every opacity.
        EXPECT_EQ(page->backdrop.rgb(), qRgb(0, 0, 0));
    }
    // 0.85 matches none of the offered steps: the toolbar shows 85, but no menu item may be
    // ticked.
    w->applyOpacity(0.85);
    EXPECT_EQ(w->content()->toolbar()->opacityPercent(), 85);
    int checked = 0;
    for (const auto& item : w->content()->opacityItems()) checked += item.checked ? 1 : 0;
    EXPECT_EQ(checked, 0);
    EXPECT_DOUBLE_EQ(page->opacity, 0.85);
    // The page is told whether a compositor blends the window with what is
    // behind it, as it is when the opacity is set and when the window shows.
    EXPECT_TRUE(page->blended);
    // Changes the field without announcing it, so the page hears of it through the next
    // applyOpacity. setCompositor, used further down, is the change that gets announced.
    windows.compositor = false;
    w->applyOpacity(0.4);
    EXPECT_FALSE(page->blended);
    windows.compositor = true;
    w->show(false);
    EXPECT_TRUE(page->blended);
    EXPECT_DOUBLE_EQ(page->opacity, 0.4);
    // A compositor that stops or starts while the window shows is heard of
    // at once, without a new opacity or a new showing.
    windows.setCompositor(false);
    EXPECT_FALSE(page->blended);
    EXPECT_DOUBLE_EQ(page->opacity, 0.4);
    windows.setCompositor(true);
    EXPECT_TRUE(page->blended);
    // 0.9 is one of the offered steps, so the item for 90 percent has to be ticked again.
    w->applyOpacity(0.9);
    checked = 0;
    for (const auto& item : w->content()->opacityItems())
        checked += (item.checked && item.percent == 90) ? 1 : 0;
    EXPECT_EQ(checked, 1);
}

TEST_F(MediaWindowTest, ARendererCrashReloadsAFewTimesAMinuteThenStops) {
    makeController();
    controller->open(QUrl(kVideo));
    for (int i = 0; i < FloatingMediaWindow::kMaxCrashReloads; ++i) {
        page->host.onRendererGone();
        // Lets each crash be dealt with before the next one is reported.
        scheduler.runDue();
    }
    EXPECT_EQ(page->reloads, FloatingMediaWindow::kMaxCrashReloads);
    page->host.onRendererGone();
    scheduler.runDue();
    // One crash more than allowed within the window of time: no further reload, and the user is
    // told instead.
    EXPECT_EQ(page->reloads, FloatingMediaWindow::kMaxCrashReloads);
    EXPECT_EQ(hud.message(), QStringLiteral("Could not load the video"));
    // One second past the window, so the earlier crashes no longer count and the next crash is
    // reloaded again.
    scheduler.advance(FloatingMediaWindow::kCrashWindow + 1);
    page->host.onRendererGone();
    scheduler.runDue();
    EXPECT_EQ(page->reloads, FloatingMediaWindow::kMaxCrashReloads + 1);
}

TEST_F(MediaWindowTest, NewWindowsOpenOnlyOnAClickAndForeignLinksLeave) {
    makeController();
    controller->open(QUrl(kVideo));
    // The false says that no click was behind the request. Such a request is dropped for a foreign
    // site and for YouTube alike.
    page->host.onNewWindowRequest(QUrl("https://example.com/popup"), false);
    page->host.onNewWindowRequest(QUrl("https://www.youtube.com/watch?v=zz"), false);
    scheduler.runDue();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(page->loads.empty());
    page->host.onNewWindowRequest(QUrl("https://example.com/popup"), true);
    page->host.onNewWindowRequest(QUrl("https://www.youtube.com/watch?v=zz"), true);
    scheduler.runDue();
    // With a click the two requests part ways: the foreign link goes to the browser, and the
    // YouTube link loads in the existing page instead of a new window.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].host(), QStringLiteral("example.com"));
    ASSERT_EQ(page->loads.size(), 1u);
    EXPECT_EQ(page->loads[0].toString(), QStringLiteral("https://www.youtube.com/watch?v=zz"));

    using D = IMediaWebPage::NavigationDecision;
    EXPECT_EQ(page->host.decideNavigation(
                  {QUrl("https://example.com/x"), IMediaWebPage::NavigationKind::linkClicked, true, true}),
              D::cancel);
    // The navigation was cancelled in the page because the link went to the browser, which raises
    // the count from 1 to 2.
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(page->host.decideNavigation(
                  {QUrl("file:///etc/passwd"), IMediaWebPage::NavigationKind::typed, true, false}),
              D::cancel);
}

TEST_F(MediaWindowTest, AFailedLoadSaysInTheWindowThatTheSiteCannotBeReached) {
    makeController();
    controller->open(QUrl(QStringLiteral("https://example.com/")));
    FloatingMediaWindow* w = controller->window();
    // The first flag says that the load did not succeed, the second that it was cut off, not that
    // it failed. A cut-off load must not alarm the user.
    page->host.onLoadFinished(false, true, {});
    EXPECT_FALSE(w->content()->isShowingMessage()) << "a replaced load is no failure";
    EXPECT_TRUE(hud.message().isEmpty()) << hud.message().toStdString();
    // The engine's own error text does not appear in the message, which names the site's host
    // instead.
    page->host.onLoadFinished(false, false, QStringLiteral("net::ERR_CONNECTION_REFUSED"));
    ASSERT_TRUE(w->content()->isShowingMessage());
    // Said in a toast too.
    EXPECT_EQ(hud.message(), QStringLiteral("Could not load the video"));
    EXPECT_EQ(w->content()->messageLabel()->text(),
              QStringLiteral("Can\u2019t reach example.com. Check your connection."));
    EXPECT_TRUE(page->view->isHidden()) << "the engine's own error page stays out of sight";
    EXPECT_EQ(w->mode(), FloatingMediaWindow::Mode::browse);

    // The player page's script cannot be fetched: said at once, no 15 s of
    // black and no watch page that would fail the same way.
    controller->open(QUrl(kVideo));
    EXPECT_FALSE(w->content()->isShowingMessage()) << "a new load clears the message";
    EXPECT_FALSE(page->view->isHidden());
    post(QStringLiteral("mediaError"), QStringLiteral("network"));
    ASSERT_TRUE(w->content()->isShowingMessage());
    EXPECT_EQ(w->content()->messageLabel()->text(),
              QStringLiteral("Can\u2019t reach YouTube. Check your connection."));
    // Error 101 or 150 leads to the watch page, but the network error ends the wait without a
    // fallback.
    EXPECT_FALSE(w->fallbackPending());
    EXPECT_FALSE(w->didFallBack());
    // The watch page failing on its own says the same.
    controller->open(QUrl(QStringLiteral("https://www.youtube.com/results?search_query=x")));
    page->host.onLoadFinished(false, false, QStringLiteral("net::ERR_NAME_NOT_RESOLVED"));
    // For YouTube the message uses the site's familiar name, where another site is named by its
    // host.
    EXPECT_EQ(w->content()->messageLabel()->text(),
              QStringLiteral("Can\u2019t reach YouTube. Check your connection."));
}

TEST_F(MediaWindowTest, ALoadThatMakesNoProgressForAMinuteIsStoppedAndSaidToHaveFailed) {
    makeController();
    controller->open(QUrl(QStringLiteral("https://example.com/")));
    FloatingMediaWindow* w = controller->window();
    const double timeout = FloatingMediaWindow::kRequestTimeout;
    // The test's name and comments speak of a minute, so the constant is pinned to that.
    ASSERT_EQ(timeout, 60);

    // A load that keeps moving is never cut short, however long it takes.
    page->host.onLoadStarted();
    // Each round waits 59 seconds and then reports progress, which starts the wait afresh. In all
    // 177 seconds go by, far more than the timeout, without a stop.
    for (int percent : {10, 40, 70}) {
        scheduler.advance(timeout - 1);
        page->host.onLoadProgress(percent);
    }
    EXPECT_EQ(page->stops, 0);
    EXPECT_FALSE(w->content()->isShowingMessage());
    // A load that ends in time leaves nothing waiting.
    page->host.onLoadFinished(true, false, {});
    // Twice the timeout gives a wait left over from the finished load ample time to show itself.
    scheduler.advance(timeout * 2);
    EXPECT_EQ(page->stops, 0);
    EXPECT_FALSE(w->content()->isShowingMessage());

    // A silent server: stopped a minute after its last progress and said
    // like any failed load; the engine's report of the stop adds nothing.
    page->host.onLoadStarted();
    page->host.onLoadProgress(10);
    // At 59.5 seconds after the last progress the load is still allowed. The next half second
    // reaches exactly 60, which already counts as too long.
    scheduler.advance(timeout - 0.5);
    EXPECT_EQ(page->stops, 0);
    scheduler.advance(0.5);
    EXPECT_EQ(page->stops, 1);
    ASSERT_TRUE(w->content()->isShowingMessage());
    EXPECT_EQ(w->content()->messageLabel()->text(),
              QStringLiteral("Can\u2019t reach example.com. Check your connection."));
    EXPECT_EQ(hud.message(), QStringLiteral("Could not load the video"));
    page->host.onLoadFinished(false, true, {});
    scheduler.advance(timeout * 2);
    EXPECT_EQ(page->stops, 1);

    // Progress of a page not loading (a late report) starts no wait.
    page->host.onLoadProgress(100);
    scheduler.advance(timeout * 2);
    EXPECT_EQ(page->stops, 1);
}

TEST_F(MediaWindowTest, OnlyThePlayerPageIsSeeThrough) {
    makeController();
    controller->open(QUrl(kVideo));
    // One page object shows the player and other sites in turn, so transparency set by its
    // configured scripts would reach those sites too. It belongs in the player's own HTML.
    for (const QString& script : page->config.pageScripts)
        EXPECT_FALSE(script.contains(QStringLiteral("transparent"))) << "no page loses its own background";
    EXPECT_TRUE(page->seeThrough);
    EXPECT_TRUE(page->htmls.back().contains(QStringLiteral("background: transparent")));
    controller->open(QUrl(QStringLiteral("https://example.com/")));
    EXPECT_FALSE(page->seeThrough);
    controller->window()->enterVideoMode();
    controller->open(QUrl(kVideo));
    // The setting follows what is loaded, so it has to come back on when the same page returns
    // from a site to the player.
    EXPECT_TRUE(page->seeThrough);
    controller->window()->enterBrowseMode();
    EXPECT_FALSE(page->seeThrough) << "the watch page is the site's own";
}

TEST_F(MediaWindowTest, AFailedHandOverToTheBrowserIsSaid) {
    makeController();
    controller->open(QUrl(kVideo));
    using D = IMediaWebPage::NavigationDecision;
    const IMediaWebPage::NavigationRequest click{QUrl("https://example.com/x"),
                                                 IMediaWebPage::NavigationKind::linkClicked, true, true};
    EXPECT_EQ(page->host.decideNavigation(click), D::cancel);
    ASSERT_EQ(opened.size(), 1u);
    // The HUD may still hold some other message, so only the absence of this one is checked.
    EXPECT_NE(hud.message(), QStringLiteral("Couldn\u2019t open the link: no web browser is set up to open it"));
    // Takes effect on the running controller, because the callback reads the flag at each call.
    handOverWorks = false;
    // The link stays cancelled even though no browser took it; it does not load in the video
    // window as a substitute.
    EXPECT_EQ(page->host.decideNavigation(click), D::cancel);
    EXPECT_EQ(hud.message(), QStringLiteral("Couldn\u2019t open the link: no web browser is set up to open it"));
}

TEST_F(MediaWindowTest, PageDialogsStayWithTheWindowAndAFloodIsCutShort) {
    makeController();
    controller->open(QUrl(QStringLiteral("https://example.com/")));
    FloatingMediaWindow* w = controller->window();
    // None of the alerts is answered in between, so the page asks for 50 open dialogs at once.
    for (int i = 0; i < 50; ++i) page->host.onJavaScriptAlert(QStringLiteral("alert %1").arg(i));
    // Searching the panel's children also proves that each box belongs to this window.
    const QList<QMessageBox*> boxes = w->panel()->findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), FloatingMediaWindow::kMaxPageDialogs);
    for (QMessageBox* box : boxes) {
        EXPECT_EQ(box->windowModality(), Qt::WindowModal) << "never the whole program's";
        EXPECT_TRUE(box->isVisible());
    }
    ASSERT_FALSE(w->content()->noteLabel()->isHidden());
    EXPECT_EQ(w->content()->noteLabel()->text(),
              QStringLiteral("This page keeps opening dialogs; the rest are not shown."));
    for (QMessageBox* box : boxes) box->done(QMessageBox::Ok);

    // A new document of the page starts again.
    page->host.onLoadStarted();
    EXPECT_TRUE(w->content()->noteLabel()->isHidden());
    page->host.onJavaScriptAlert(QStringLiteral("again"));
    // The count starts over with the new document, so this alert is the first one and not one past
    // the limit.
    EXPECT_EQ(w->pageDialogsShown(), 1);
}

TEST_F(MediaWindowTest, AClosedWindowFreezesThenDiscardsItsPageAndShowingBringsItBack) {
    makeController();
    controller->open(QUrl(kVideo));
    FloatingMediaWindow* w = controller->window();
    using L = IMediaWebPage::Lifecycle;
    EXPECT_TRUE(page->lifecycles.empty());
    controller->toggle();  // closes
    ASSERT_FALSE(controller->isWindowVisible());
    // Closing freezes the page at once, while discarding it waits for the delay.
    EXPECT_EQ(page->lifecycles, std::vector<L>{L::frozen});
    scheduler.advance(FloatingMediaWindow::kDiscardDelay);
    EXPECT_EQ(page->lifecycles, (std::vector<L>{L::frozen, L::discarded}));
    EXPECT_EQ(w->pageLifecycle(), L::discarded);

    // Opening again wakes the page and loads the same link.
    const size_t loadsBefore = page->htmls.size();
    controller->toggle();
    EXPECT_EQ(page->lifecycles.back(), L::active);
    // A discarded page has lost its document, so waking it is not enough and the player's HTML has
    // to be loaded once more.
    ASSERT_EQ(page->htmls.size(), loadsBefore + 1);
    EXPECT_TRUE(page->htmls.back().contains(QStringLiteral("videoId: 'dQw4w9WgXcQ'")));

    // Sliding off is not closing: the page keeps playing.
    const size_t changesBefore = page->lifecycles.size();
    w->hideTemporarily();
    // Covers the slide itself and a full discard delay after it, with a second to spare. Had
    // sliding off been treated as closing, new lifecycle entries would have appeared by now.
    scheduler.advance(FloatingMediaWindow::kSlideOffDuration + FloatingMediaWindow::kDiscardDelay + 1);
    EXPECT_TRUE(w->isSlidOff());
    EXPECT_EQ(page->lifecycles.size(), changesBefore);

    // Reopened within the delay: nothing is discarded.
    w->reveal(false);
    scheduler.advance(FloatingMediaWindow::kRevealDuration);
    // Closes and reopens straight away. Opening has to cancel the pending discard, or the delay
    // would run out and discard a page the user is looking at.
    controller->toggle();
    controller->toggle();
    scheduler.advance(FloatingMediaWindow::kDiscardDelay + 1);
    EXPECT_EQ(page->lifecycles.back(), L::active);
    EXPECT_TRUE(controller->isWindowVisible());
}

TEST_F(MediaWindowTest, AsRootWithTheSandboxOnTheWindowRefusesAndNothingIsLoaded) {
    // The arguments are the user id, here 0 for root, and the two values that could turn the
    // sandbox off. Both are empty, so it stays on.
    refusal = MediaWebModule::refusalFor(0, {}, {});
    ASSERT_EQ(refusal, QStringLiteral("The video window cannot run as the root user."));
    makeController();
    controller->open(QUrl(kVideo));
    EXPECT_FALSE(controller->hasWindow());
    // The refusal is asked for before the page factory, so the count stays at zero even though the
    // factory would have worked.
    EXPECT_EQ(pagesMade, 0) << "the engine is never started";
    EXPECT_EQ(hud.message(), refusal);
}

TEST(MediaWebModuleTest, RefusesOnlyRootWithTheSandboxOn) {
    // Root is let through only if disable is "1" or flags contains --no-sandbox as a whole word.
    // "0" does not switch the sandbox off, and --no-sandboxing merely begins the same way. An
    // ordinary user is accepted either way.
    const struct {
        unsigned uid;
        const char* disable;
        const char* flags;
        bool refused;
    } cases[] = {
        {1000, "", "", false},
        {1000, "1", "", false},
        {0, "", "", true},
        {0, "0", "--disable-gpu", true},
        {0, "1", "", false},
        {0, "", "--disable-gpu --no-sandbox", false},
        {0, "", "--no-sandboxing", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.uid) + " '" + c.disable + "' '" + c.flags + "'");
        // refusalFor returns the text to show the user, so an empty string means that the window
        // may open.
        EXPECT_EQ(MediaWebModule::refusalFor(c.uid, c.disable, c.flags).isEmpty(), !c.refused);
    }
}

TEST_F(MediaWindowTest, ControllerFollowsTheStateTable) {
    makeController();
    // No window, no usable last link: prompt, cancelled.
    controller->toggle();
    // promptAnswer is still empty, so the prompt counts as cancelled and neither a window nor a
    // page is made.
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_FALSE(controller->hasWindow());
    EXPECT_EQ(pagesMade, 0);

    // No window, usable last link: open it.
    AppSettings s = settings.settings();
    s.media.lastURL = kVideo;
    settings.setSettings(s);
    // With a link stored, the visibility toggle has something to open even though there is no
    // window to show or hide yet.
    controller->toggleVisibility();
    ASSERT_TRUE(controller->hasWindow());
    EXPECT_TRUE(controller->isWindowVisible());
    EXPECT_EQ(page->htmls.size(), 1u);

    // Shown: toggle closes; closed: toggle reloads the last link.
    controller->toggle();
    EXPECT_FALSE(controller->isWindowVisible());
    controller->toggle();
    EXPECT_TRUE(controller->isWindowVisible());
    EXPECT_EQ(page->htmls.size(), 2u);
    // Closing and reopening loaded the HTML a second time but kept the same page.
    EXPECT_EQ(pagesMade, 1);

    // Shown: openLast shows and activates without reloading.
    const size_t activations = windows.ownActivations.size();
    controller->openLast();
    EXPECT_EQ(page->htmls.size(), 2u);
    // Only a rise is required, since opening the window may already have activated it before.
    EXPECT_GT(windows.ownActivations.size(), activations);

    // A link that does not normalise is ignored; a stored one that no longer
    // does leads to the prompt.
    controller->open(QUrl(QStringLiteral("ftp://example.com/x")));
    EXPECT_EQ(page->htmls.size(), 2u);
    controller->closeWindow();
    s = settings.settings();
    // Written straight into the settings, past the check that open makes, as a link stored earlier
    // could be.
    s.media.lastURL = QStringLiteral("ftp://example.com/x");
    settings.setSettings(s);
    promptAnswer = QUrl(QStringLiteral("https://youtu.be/abc"));
    controller->openLast();
    // One prompt came at the start of the test and one now. The short link given as the answer
    // carries its id in the path, so the player gets abc.
    EXPECT_EQ(prompts.size(), 2u);
    EXPECT_TRUE(page->htmls.back().contains(QStringLiteral("videoId: 'abc'")));
}

// However often the video shortcut or a link asks while the prompt is up,
// there is one prompt; once it is answered, the next one asks again.
TEST_F(MediaWindowTest, OneLinkPromptIsUpAtATime) {
    // Keeps each answer callback without calling it, which is how a prompt stays up. The fixture's
    // own prompt answers at once and could not show this.
    std::vector<FloatingMediaWindow::Services::LinkAnswer> waiting;
    controller = std::make_unique<MediaController>(
        services(), [&](const QString&, QWidget*, auto done) { waiting.push_back(std::move(done)); });
    for (int i = 0; i < 5; ++i) controller->toggle();
    controller->toggleVisibility();
    controller->promptForURL();
    // Seven requests by three different calls have produced a single prompt.
    ASSERT_EQ(waiting.size(), 1u);
    // An empty answer cancels the prompt: no window opens, but the way is free for the next
    // request.
    waiting.front()(std::nullopt);
    controller->toggle();
    EXPECT_EQ(waiting.size(), 2u);
    EXPECT_FALSE(controller->hasWindow());
}

TEST_F(MediaWindowTest, WithoutTheEngineNothingOpensAndTheUserIsTold) {
    // Has to be set before the link is opened, because the page factory reads it when it is asked
    // for a page.
    engineAvailable = false;
    makeController();
    controller->open(QUrl(kVideo));
    // No window is kept when its page could not be made.
    EXPECT_FALSE(controller->hasWindow());
    EXPECT_EQ(hud.message(), QStringLiteral("Could not load the video"));
}

TEST(MediaURLPromptTest, AcceptsWebLinksAndExplainsTheRest) {
    FakeWindowSystem windows;
    FocusRestorer focus{windows};
    FakeAlertPresenter alerts;
    Dialogs dialogs{alerts, focus};
    // A cancelled prompt and a rejected link both give no result. refused tells them apart, since
    // only a rejected link brings up the second alert.
    struct Case {
        QString entry;
        int response;
        std::optional<QString> result;
        bool refused;
    };
    // A link without a scheme gets https, and blanks around it are trimmed. An empty entry is
    // rejected like a wrong scheme. The last case pairs a good link with the Cancel button, so
    // nothing is returned and no refusal is shown.
    const Case cases[] = {
        {"youtube.com/watch?v=abc", Alert::kFirstButton, "https://youtube.com/watch?v=abc", false},
        {"  https://example.com/v  ", Alert::kFirstButton, "https://example.com/v", false},
        {"ftp://example.com/v", Alert::kFirstButton, std::nullopt, true},
        {"file:///etc/passwd", Alert::kFirstButton, std::nullopt, true},
        {"", Alert::kFirstButton, std::nullopt, true},
        {"https://example.com/v", Alert::kSecondButton, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        // All cases share one presenter, so its records are emptied and its scripted answers set
        // before each prompt.
        alerts.shown.clear();
        alerts.fields.clear();
        alerts.fieldAnswers = {c.entry};
        alerts.responses = {c.response};
        alerts.parents.clear();
        QWidget videoWindow;
        int answers = 0;
        std::optional<QUrl> url;
        MediaURLPrompt::present(alerts, dialogs, focus, QStringLiteral("previous"),
                                QUrl(QStringLiteral("https://www.youtube.com/watch")), &videoWindow,
                                [&](std::optional<QUrl> link) {
                                    ++answers;
                                    url = link;
                                });
        // The callback has to come exactly once, on cancel and refusal too, because the controller
        // asks for no further link until the current prompt is answered.
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(url ? std::optional<QString>(url->toString()) : std::nullopt, c.result);
        // Modal to the video window, the refusal too.
        for (QWidget* parent : alerts.parents) EXPECT_EQ(parent, &videoWindow);
        ASSERT_EQ(alerts.fields.size(), 1u);
        EXPECT_EQ(alerts.fields[0].text, QStringLiteral("previous"));
        EXPECT_EQ(alerts.fields[0].placeholder, QStringLiteral("https://www.youtube.com/watch…"));
        EXPECT_EQ(alerts.shown[0].message, QStringLiteral("Watch a video"));
        EXPECT_EQ(alerts.shown[0].buttons, (QStringList{"Watch", "Cancel"}));
        // A wrong count ends the test here, before shown[1] is read for a refusal that did not
        // appear.
        ASSERT_EQ(alerts.shown.size(), c.refused ? 2u : 1u);
        if (c.refused) {
            EXPECT_EQ(alerts.shown[1].message, QStringLiteral("That link cannot be opened"));
            EXPECT_EQ(
                alerts.shown[1].informativeText,
                QStringLiteral("Use an http:// or https:// address, for example a YouTube watch link."));
            EXPECT_EQ(alerts.shown[1].buttons, QStringList{"OK"});
        }
    }
}

}  // namespace
}  // namespace tolva
