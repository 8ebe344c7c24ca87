// x11-layouts: single
//
// The video window with the real browser engine (loaded from its module as
// the program does) on a real X server, against pages of a local server: no
// internet. The player script the window asks for is the server's stand-in,
// which drives the same events as the service's player.
#include <algorithm>
#include <csignal>
#include <map>
#include <memory>

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWidget>
#include <QWindow>

#include "common/floating_snip_panel.h"
#include "media/floating_media_window.h"
#include "media/media_browse_bar.h"
#include "media/media_content_view.h"
#include "media/media_displays.h"
#include "media/media_toolbar_view.h"
#include "media/remote_media_web_page.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/fake/fake_window_system.h"
#include "support/hud.h"
#include "support/settings_store.h"
#include "x11/support/xdotool.h"

namespace tolva {
namespace {

using test::args;
using test::xdotool;

// The stand-in for the service's player script: ready at once, then
// "playing" a video whose id it reports; the id "brokenVideo" fails instead.
const char* const kPlayerScript = R"JS(
window.YT = { Player: function (element, options) {
  var self = this;
  self.getVideoData = function () { return { video_id: 'played_' + options.videoId }; };
  self.mute = function () {}; self.unMute = function () {}; self.pauseVideo = function () {};
  setTimeout(function () {
    if (options.videoId === 'brokenVideo') { options.events.onError({ data: 150 }); return; }
    options.events.onReady({});
    options.events.onStateChange({ data: 1 });
  }, 50);
} };
setTimeout(function () { onYouTubeIframeAPIReady(); }, 0);
)JS";

// Reports what a page script sees back through the page messages, encoded
// as a video id on a watch address (the only detail a "url:" message keeps).
const char* const kReportFunction = R"JS(
function report(text) {
  window.tarnwickMedia.post('mediaStatus', 'url:https://www.youtube.com/watch?v=' + text);
}
)JS";

// A small HTTP/1.0 server on 127.0.0.1 that counts the requests per path.
class PageServer : public QObject {
public:
    PageServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    int hits(const QString& path) const { return hits_.count(path) ? hits_.at(path) : 0; }
    std::map<QString, QByteArray> pages;

private:
    void answer(QTcpSocket* socket) {
        const QByteArray request = socket->readAll();
        const QList<QByteArray> line = request.left(request.indexOf('\r')).split(' ');
        const QString path = line.size() > 1 ? QUrl(QString::fromLatin1(line[1])).path() : QString();
        ++hits_[path];
        QByteArray body;
        QByteArray type = "text/html; charset=utf-8";
        int status = 200;
        if (path == QLatin1String("/iframe_api")) {
            body = kPlayerScript;
            type = "application/javascript";
        } else if (path == QLatin1String("/never_api")) {
            body = "/* never calls back */";
            type = "application/javascript";
        } else if (path == QLatin1String("/watch")) {
            body = "<html><body><h1>Watch page</h1></body></html>";
        } else if (pages.count(path)) {
            body = pages.at(path);
            body.replace("@HIT@", QByteArray::number(hits_[path]));
        } else {
            status = 404;
            body = "missing";
        }
        socket->write("HTTP/1.0 " + QByteArray::number(status) + " X\r\nContent-Type: " + type +
                      "\r\nCache-Control: no-store\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QString, int> hits_;
};

bool waitFor(const std::function<bool()>& condition, FakeScheduler* scheduler = nullptr,
             int timeoutMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (scheduler) scheduler->runDue();
        if (condition()) return true;
        QTest::qWait(20);
    }
    if (scheduler) scheduler->runDue();
    return condition();
}

class MediaWindowX11Test : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The engine's sandbox cannot start for root; only this harness turns
        // it off, never the program.
        if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

    void SetUp() override {
        const QString build = qEnvironmentVariable("TOLVA_BUILD_DIR");
        ASSERT_FALSE(build.isEmpty());
        MediaServiceAddresses addresses;
        addresses.playerScript = server.url("/iframe_api");
        addresses.watchPage = server.url("/watch");
        addresses.playerPageBase = server.url("/");
        server.pages["/page"] =
            QByteArray("<html><body style='background:#2a6'><h1>Local page</h1><script>") + kReportFunction +
            "report('loaded@HIT@');</script></body></html>";
        window = FloatingMediaWindow::make(FloatingMediaWindow::Services{
            settings,
            scheduler,
            hud,
            windows,
            defaults,
            RemoteMediaWebPage::factory(
                {build + QStringLiteral("/src/") + QString::fromLatin1(RemoteMediaWebPage::kProgramName)}),
            profile.path(),
            addresses,
            [this](const QUrl& url, std::function<void(bool)> done) {
                opened.push_back(url);
                done(true);
            },
            [] { return false; },
            &currentMediaDisplays,
            {},
            {}});
        ASSERT_NE(window, nullptr);
        window->onChange = [this] { ++changes; };
    }

    // Posts `text` as the page's report and waits until the window has it.
    bool pageReports(const QString& text) {
        return waitFor([&] { return window->currentVideoId() == text; }, &scheduler);
    }
    void runInPage(const QString& script) {
        window->page()->runScript(QString::fromLatin1(kReportFunction) + script);
    }

    // Loads a page of the server (each reports "loaded" and its request
    // count once its script runs) and waits until its document is live.
    bool loadPage(const QString& path) {
        const int next = server.hits(path) + 1;
        window->load(server.url(path));
        window->show(false);
        return pageReports(QStringLiteral("loaded%1").arg(next));
    }

    QRect panelOnScreen() const { return window->panel()->geometry(); }

    PageServer server;
    QTemporaryDir profile;
    FakeScheduler scheduler;
    FakeDefaultsStore defaults;
    SettingsStore settings{defaults, scheduler};
    FakeWindowSystem windows;
    HUD hud{scheduler, [] { return false; }, [] { return QPoint(5, 5); }};
    std::vector<QUrl> opened;
    std::unique_ptr<FloatingMediaWindow> window;
    int changes = 0;
};

// A plain window that counts the presses it receives: what lies under the
// video window when a click passes through it.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST_F(MediaWindowX11Test, ClickThroughOpacityAndSlideOffOnTheRealWindow) {
    // The page paints text: the engine holds back clicks on a page that has
    // painted nothing yet.
    server.pages["/clicks"] =
        QByteArray("<html><body style='height:100%;margin:0'><script>") + kReportFunction +
        "var n = 0, hovered = false;"
        "document.addEventListener('mousemove', function () {"
        "  if (!hovered) { hovered = true; report('hover'); } });"
        "document.addEventListener('mousedown', function () { report('click' + (++n)); });"
        "report('loaded@HIT@');</script><h1>Click here</h1><div style='height:2000px'></div></body></html>";
    ASSERT_TRUE(loadPage("/clicks"));
    const QRect frame = panelOnScreen();
    PressCounter beneath;
    beneath.setWindowFlags(Qt::FramelessWindowHint);
    beneath.setGeometry(frame);
    beneath.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&beneath));
    window->show(true);
    ASSERT_TRUE(waitFor([&] { return window->panel()->isVisible(); }));
    // The click lands in the window that has the focus, as after a first
    // click of the user on it.
    xdotool(args({"windowactivate", qulonglong(window->panel()->winId())}));
    ASSERT_TRUE(waitFor([&] { return window->panel()->isActiveWindow(); }));
    ASSERT_EQ(panelOnScreen(), frame);
    const QPoint inside = frame.center() + QPoint(0, 80);
    // The page sees the pointer before it is clicked: the window is mapped
    // where Qt says and its page takes input.
    int wiggle = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            xdotool(args({"mousemove", inside.x() + (++wiggle % 2), inside.y()}));
            return window->currentVideoId() == QStringLiteral("hover");
        },
        &scheduler));
    ASSERT_TRUE(xdotool(args({"mousemove", inside.x(), inside.y(), "click", 1})));
    ASSERT_TRUE(pageReports(QStringLiteral("click1")));
    EXPECT_EQ(beneath.presses, 0);

    // With click-through on, the click reaches the window beneath and the
    // page never sees it.
    window->setClickThrough(true);
    EXPECT_TRUE(window->panel()->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    ASSERT_TRUE(xdotool(args({"mousemove", inside.x(), inside.y() + 5, "click", 1})));
    ASSERT_TRUE(waitFor([&] { return beneath.presses == 1; }));
    runInPage(QStringLiteral("report('count' + n);"));
    ASSERT_TRUE(pageReports(QStringLiteral("count1")));
    window->makeInteractive();
    ASSERT_TRUE(xdotool(args({"mousemove", inside.x(), inside.y(), "click", 1})));
    ASSERT_TRUE(pageReports(QStringLiteral("click2")));

    // Without a compositor (as here) the page's content takes the opacity
    // itself; the test with one is the real program's translucency test.
    windows.compositor = false;
    window->applyOpacity(0.5);
    runInPage(QStringLiteral(
        "report('op' + getComputedStyle(document.documentElement).opacity.replace('.', '_'));"));
    ASSERT_TRUE(pageReports(QStringLiteral("op0_5")));

    // Slide off past the right edge of the screens, and back.
    window->hideTemporarily();
    scheduler.advance(FloatingMediaWindow::kSlideOffDuration);
    EXPECT_TRUE(window->isSlidOff());
    ASSERT_TRUE(waitFor([&] { return !window->panel()->isVisible(); }));
    window->reveal(false);
    scheduler.advance(FloatingMediaWindow::kRevealDuration);
    ASSERT_TRUE(waitFor([&] { return window->panel()->isVisible() && panelOnScreen() == frame; }));
    EXPECT_FALSE(window->isSlidOff());
}

TEST_F(MediaWindowX11Test, TheBarsShowOverAPageThatFillsTheWindow) {
    server.pages["/red"] =
        QByteArray("<html><body><div style='position:fixed;inset:0;background:#f00'></div><script>") +
        kReportFunction + "report('loaded@HIT@');</script></body></html>";
    ASSERT_TRUE(loadPage("/red"));
    ASSERT_EQ(window->mode(), FloatingMediaWindow::Mode::browse);
    window->applyOpacity(1.0);
    auto isRed = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
    QWidget* page = window->page()->widget();
    const QPoint onPage = page->mapToGlobal(page->rect().center());
    auto pixelAt = [](QPoint global) {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, global.x(), global.y(), 1, 1)
            .toImage()
            .pixel(0, 0);
    };
    // The page has painted once its middle is red.
    ASSERT_TRUE(waitFor([&] { return isRed(pixelAt(onPage)); }));
    for (QWidget* bar : {static_cast<QWidget*>(window->content()->toolbar()),
                         static_cast<QWidget*>(window->content()->browseBar())}) {
        const QPoint middle = bar->mapToGlobal(bar->rect().center());
        EXPECT_FALSE(isRed(pixelAt(middle))) << bar->metaObject()->className() << " is covered by the page";
    }
}

// Accepts connections on 127.0.0.1, reads the requests and never answers.
class SilentServer : public QObject {
public:
    SilentServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++open;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().isEmpty()) ++requests;
                });
                connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    --open;
                    socket->deleteLater();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/slow").arg(server_.serverPort())); }
    int requests = 0;
    int open = 0;

private:
    QTcpServer server_;
};

TEST_F(MediaWindowX11Test, APageWhoseServerNeverAnswersFailsAfterTheRequestTimeout) {
    SilentServer silent;
    window->load(silent.url());
    window->show(false);
    // The engine has asked and waits; so does the window.
    ASSERT_TRUE(waitFor([&] { return silent.requests > 0 && window->loadTimeoutPending(); }, &scheduler));
    scheduler.advance(FloatingMediaWindow::kRequestTimeout - 1);
    EXPECT_FALSE(window->content()->isShowingMessage());
    EXPECT_TRUE(window->loadTimeoutPending());

    scheduler.advance(1);
    ASSERT_TRUE(waitFor([&] { return window->content()->isShowingMessage(); }, &scheduler));
    EXPECT_EQ(window->content()->messageLabel()->text(),
              QStringLiteral("Can\u2019t reach 127.0.0.1. Check your connection."));
    // The engine gave the request up: the connection is closed.
    EXPECT_TRUE(waitFor([&] { return silent.open == 0; }, &scheduler));
    EXPECT_FALSE(window->loadTimeoutPending());

    // The window still loads: a page that answers shows.
    ASSERT_TRUE(loadPage("/page"));
    EXPECT_FALSE(window->content()->isShowingMessage());
}

TEST_F(MediaWindowX11Test, PlayerPageReportsReadyAndThePlayingVideo) {
    window->load(QUrl(QStringLiteral("https://www.youtube.com/watch?v=goodVideo")));
    window->show(true);
    ASSERT_TRUE(waitFor([&] { return window->panel()->isVisible(); }));
    ASSERT_TRUE(pageReports(QStringLiteral("played_goodVideo")));
    EXPECT_FALSE(window->fallbackPending());  // "ready" arrived
    EXPECT_EQ(window->mode(), FloatingMediaWindow::Mode::video);
    EXPECT_EQ(server.hits("/iframe_api"), 1);

    // The look: the window over the desktop, its toolbar over the video.
    QTest::qWait(300);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QString build = qEnvironmentVariable("TOLVA_BUILD_DIR");
    shot.save(build + QStringLiteral("/media_window_player.png"));
}

TEST_F(MediaWindowX11Test, DraggingTheVideoMovesTheRealWindowAndAClickStillReachesThePlayer) {
    window->load(QUrl(QStringLiteral("https://www.youtube.com/watch?v=goodVideo")));
    window->show(true);
    ASSERT_TRUE(pageReports(QStringLiteral("played_goodVideo")));
    ASSERT_EQ(window->mode(), FloatingMediaWindow::Mode::video);
    // A caption over the player (the engine holds back clicks on a page that
    // has painted nothing), and a report of every press the page sees.
    runInPage(QStringLiteral(
        "var presses = 0;"
        "document.body.insertAdjacentHTML('beforeend',"
        "  '<p style=\"position:fixed;z-index:9;bottom:0;color:#fff\">Video</p>');"
        "document.addEventListener('mousedown', function () { report('press' + (++presses)); });"
        "report('listening');"));
    ASSERT_TRUE(pageReports(QStringLiteral("listening")));
    xdotool(args({"windowactivate", qulonglong(window->panel()->winId())}));
    ASSERT_TRUE(waitFor([&] { return window->panel()->isActiveWindow(); }));

    QWidget* video = window->page()->widget();
    const QPoint onVideo = video->mapToGlobal(video->rect().center());
    ASSERT_TRUE(xdotool(args({"mousemove", onVideo.x(), onVideo.y(), "click", 1})));
    ASSERT_TRUE(pageReports(QStringLiteral("press1")));

    const QRect before = panelOnScreen();
    ASSERT_TRUE(xdotool(args({"mousedown", 1})));
    for (int step = 1; step <= 4; ++step)
        ASSERT_TRUE(xdotool(args({"mousemove", onVideo.x() - 15 * step, onVideo.y() + 10 * step})));
    ASSERT_TRUE(xdotool(args({"mouseup", 1})));
    ASSERT_TRUE(waitFor([&] { return panelOnScreen().topLeft() == before.topLeft() + QPoint(-60, 40); }))
        << "at " << panelOnScreen().x() << "," << panelOnScreen().y();
    runInPage(QStringLiteral("report('presses' + presses);"));
    ASSERT_TRUE(pageReports(QStringLiteral("presses1")));
}

TEST_F(MediaWindowX11Test, TheWindowsEdgesResizeItWhereThePageReachesThem) {
    window->load(QUrl(QStringLiteral("https://www.youtube.com/watch?v=goodVideo")));
    window->show(true);
    ASSERT_TRUE(pageReports(QStringLiteral("played_goodVideo")));
    xdotool(args({"windowactivate", qulonglong(window->panel()->winId())}));
    ASSERT_TRUE(waitFor([&] { return window->panel()->isActiveWindow(); }));
    const QRect before = panelOnScreen();
    QWidget* video = window->page()->widget();
    const QRect page(video->mapToGlobal(QPoint(0, 0)), video->size());
    // The bottom-left corner band of the window lies over the page (the
    // window opens by the screen's right edge).
    const QPoint corner = before.bottomLeft() + QPoint(3, -3);
    ASSERT_TRUE(page.contains(corner)) << "the page no longer reaches the corner";
    ASSERT_TRUE(xdotool(args({"mousemove", corner.x(), corner.y(), "mousedown", 1})));
    for (int step = 1; step <= 4; ++step)
        ASSERT_TRUE(xdotool(args({"mousemove", corner.x() - 10 * step, corner.y() + 10 * step})));
    ASSERT_TRUE(xdotool(args({"mouseup", 1})));
    ASSERT_TRUE(waitFor([&] { return panelOnScreen().size() == before.size() + QSize(40, 40); }))
        << panelOnScreen().width() << "x" << panelOnScreen().height() << " from " << before.width() << "x"
        << before.height();
    EXPECT_EQ(panelOnScreen().topRight(), before.topRight());
}

TEST_F(MediaWindowX11Test, APlayerErrorFallsBackToTheWatchPage) {
    window->load(QUrl(QStringLiteral("https://youtu.be/brokenVideo")));
    window->show(false);
    ASSERT_TRUE(waitFor([&] { return window->didFallBack(); }, &scheduler));
    EXPECT_EQ(window->mode(), FloatingMediaWindow::Mode::browse);
    ASSERT_TRUE(waitFor([&] { return server.hits("/watch") == 1; }));
    EXPECT_EQ(hud.message(), QStringLiteral("Opening the full YouTube page"));
    EXPECT_GE(panelOnScreen().width(), 960 - 16);
}

TEST_F(MediaWindowX11Test, ALocalPageLoadsAndMessagesOfAnyShapeLeaveTheWindowWorking) {
    ASSERT_TRUE(loadPage("/page"));
    EXPECT_EQ(window->mode(), FloatingMediaWindow::Mode::browse);
    runInPage(QStringLiteral(R"JS(
      var big = 'url:https://www.youtube.com/watch?v=' + 'x'.repeat(100000);
      window.tarnwickMedia.post('mediaStatus', big);
      window.tarnwickMedia.post(42, {a: [1, 2]});
      window.tarnwickMedia.post('mediaStatus', null);
      window.tarnwickMedia.post({}, 'ready');
      window.tarnwickMedia.post('mediaError', {code: 150});
      try { window.tarnwickMedia = null; window.tarnwickMedia.post = null; } catch (e) {}
      report('afterOddOnes');
    )JS"));
    ASSERT_TRUE(pageReports(QStringLiteral("afterOddOnes")));

    // A flood: the window acts on a bounded share and stays responsive.
    scheduler.advance(10);
    runInPage(QStringLiteral("for (var i = 0; i < 20000; ++i) report('flood' + i);"));
    ASSERT_TRUE(waitFor([&] { return window->currentVideoId().value_or(QString()).startsWith("flood"); },
                        &scheduler));
    QTest::qWait(500);
    scheduler.runDue();
    const QString last = window->currentVideoId().value_or(QString());
    EXPECT_LT(last.mid(5).toInt(), 40) << last.toStdString();
}

TEST_F(MediaWindowX11Test, PagesGetNoFilesDevicesOrUnclickedWindows) {
    ASSERT_TRUE(loadPage("/page"));
    runInPage(QStringLiteral(R"JS(
      var results = [];
      function done() { if (results.length === 4) report(results.join('_')); }
      navigator.mediaDevices.getUserMedia({ audio: true }).then(
        function () { results.push('mic1'); done(); }, function () { results.push('mic0'); done(); });
      navigator.geolocation.getCurrentPosition(
        function () { results.push('geo1'); done(); }, function () { results.push('geo0'); done(); });
      Notification.requestPermission().then(function (p) { results.push(p === 'granted' ? 'note1' : 'note0'); done(); });
      fetch('file:///etc/hostname').then(function () { results.push('file1'); done(); },
                                         function () { results.push('file0'); done(); });
    )JS"));
    ASSERT_TRUE(waitFor(
        [&] {
            const QString id = window->currentVideoId().value_or(QString());
            return id.count(QLatin1Char('_')) == 3;
        },
        &scheduler));
    const QString id = *window->currentVideoId();
    for (const char* refused : {"mic0", "geo0", "note0", "file0"})
        EXPECT_TRUE(id.contains(refused)) << id.toStdString();

    // A window opened by a script without a click makes nothing.
    runInPage(QStringLiteral("window.open('https://example.com/popup'); report('opened');"));
    ASSERT_TRUE(pageReports(QStringLiteral("opened")));
    scheduler.runDue();
    EXPECT_TRUE(opened.empty());

    // Local files do not load, even when asked directly.
    window->page()->load(QUrl(QStringLiteral("file:///etc/hostname")));
    QTest::qWait(500);
    EXPECT_EQ(window->page()->url().scheme(), QStringLiteral("http"));
}

TEST_F(MediaWindowX11Test, AKilledRendererIsReloaded) {
    ASSERT_TRUE(loadPage("/page"));
    const qint64 renderer = window->page()->rendererProcessId();
    ASSERT_GT(renderer, 0);
    ASSERT_EQ(::kill(pid_t(renderer), SIGKILL), 0);
    // The reload brings the page back in a new renderer. The engine has been
    // seen (under the whole suite's load) to lose that fresh renderer once
    // more: the window then reloads again, and each question below goes to
    // the page of the latest load.
    const auto reloadCount = [&] {
        const QString id = window->currentVideoId().value_or(QString());
        return id.startsWith(QLatin1String("loaded")) ? id.mid(6).toInt() : 0;
    };
    ASSERT_TRUE(waitFor([&] { return reloadCount() >= 2; }, &scheduler));
    EXPECT_NE(window->page()->rendererProcessId(), renderer);
    bool alive = false;
    for (int attempt = 0; attempt < 3 && !alive; ++attempt) {
        const int load = std::max(reloadCount(), 2);
        runInPage(QStringLiteral("report('alive');"));
        ASSERT_TRUE(waitFor([&] { return window->currentVideoId() == QStringLiteral("alive") || reloadCount() > load; },
                            &scheduler));
        alive = window->currentVideoId() == QStringLiteral("alive");
    }
    EXPECT_TRUE(alive);
}

TEST_F(MediaWindowX11Test, AClosedWindowEndsItsPageProcessAndOpensAgainAtTheSameAddress) {
    server.pages["/other"] =
        QByteArray("<html><body><h1>Other page</h1><script>") + kReportFunction + "report('other@HIT@');</script></body></html>";
    ASSERT_TRUE(loadPage("/page"));
    // A second page: back leads to the first one.
    window->load(server.url("/other"));
    ASSERT_TRUE(pageReports(QStringLiteral("other1")));
    ASSERT_TRUE(waitFor([&] { return window->page()->canGoBack(); }));
    auto* remote = dynamic_cast<RemoteMediaWebPage*>(window->page());
    ASSERT_NE(remote, nullptr);
    const qint64 pageProcess = remote->processId();
    const qint64 renderer = window->page()->rendererProcessId();
    ASSERT_GT(pageProcess, 0);
    ASSERT_GT(renderer, 0);
    const auto running = [](qint64 pid) { return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); };

    // Closed, then discarded: the page process goes, and the engine's
    // processes with it.
    window->close();
    EXPECT_EQ(window->pageLifecycle(), IMediaWebPage::Lifecycle::frozen);
    EXPECT_TRUE(running(pageProcess));
    scheduler.advance(FloatingMediaWindow::kDiscardDelay);
    EXPECT_EQ(window->pageLifecycle(), IMediaWebPage::Lifecycle::discarded);
    ASSERT_TRUE(waitFor([&] { return !running(pageProcess) && !running(renderer); }));
    EXPECT_EQ(remote->processId(), 0);

    // Shown again: a new process shows the same address with the history
    // it had, and the page works.
    window->show(false);
    ASSERT_TRUE(pageReports(QStringLiteral("other2")));
    EXPECT_NE(remote->processId(), pageProcess);
    EXPECT_EQ(window->page()->url(), server.url("/other"));
    ASSERT_TRUE(waitFor([&] { return window->page()->canGoBack(); }));
    window->page()->back();
    ASSERT_TRUE(pageReports(QStringLiteral("loaded2")));
    runInPage(QStringLiteral("report('again');"));
    EXPECT_TRUE(pageReports(QStringLiteral("again")));
}

TEST_F(MediaWindowX11Test, TypedKeysReachThePageAndTheWindowsOwnKeysStillWork) {
    server.pages["/keys"] =
        QByteArray("<html><body style='height:100%;margin:0'><h1>Keys</h1><script>") + kReportFunction +
        "document.addEventListener('keydown', function (e) { if (e.key.length === 1) report('key' + e.key); });"
        "report('loaded@HIT@');</script></body></html>";
    ASSERT_TRUE(loadPage("/keys"));
    window->show(true);
    xdotool(args({"windowactivate", qulonglong(window->panel()->winId())}));
    ASSERT_TRUE(waitFor([&] { return window->panel()->isActiveWindow(); }));
    // A click on the page, as a user gives it the keyboard.
    QWidget* page = window->page()->widget();
    const QPoint onPage = page->mapToGlobal(page->rect().center());
    // Presses `key` until the page reports it (the first presses may come
    // before the keyboard has followed the click).
    const auto pageGetsKey = [&](const QString& key) {
        return waitFor(
            [&] {
                xdotool({QStringLiteral("key"), key});
                return window->currentVideoId() == QStringLiteral("key") + key;
            },
            &scheduler);
    };
    ASSERT_TRUE(xdotool(args({"mousemove", onPage.x(), onPage.y(), "click", 1})));
    ASSERT_TRUE(pageGetsKey(QStringLiteral("k")));
    // The window stays the active one while the page has the keyboard.
    EXPECT_TRUE(window->panel()->isActiveWindow());
    EXPECT_TRUE(window->isKey());

    // A click on the window's own search field takes the keyboard back.
    QLineEdit* field = window->content()->browseBar()->searchField;
    const QPoint onField = field->mapToGlobal(field->rect().center());
    ASSERT_TRUE(xdotool(args({"mousemove", onField.x(), onField.y(), "click", 1})));
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
    ASSERT_TRUE(waitFor(
        [&] {
            if (field->text().isEmpty()) xdotool(args({"type", "cat"}));
            return field->text() == QStringLiteral("cat");
        },
        &scheduler));
    EXPECT_EQ(window->currentVideoId(), QStringLiteral("keyk")) << "the page saw keys meant for the field";

    // And a click on the page gives it back to the page.
    ASSERT_TRUE(xdotool(args({"mousemove", onPage.x(), onPage.y(), "click", 1})));
    ASSERT_TRUE(pageGetsKey(QStringLiteral("j")));
    EXPECT_EQ(field->text(), QStringLiteral("cat"));

    // Ctrl+W, pressed on the page, closes the window.
    ASSERT_TRUE(xdotool(args({"key", "ctrl+w"})));
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }, &scheduler));
}

}  // namespace
}  // namespace tolva
