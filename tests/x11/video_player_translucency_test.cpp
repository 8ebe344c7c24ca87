// x11-layouts: single
// x11-wms: openbox-picom
//
// The video window's player page at 20 % opacity under a compositor, over a
// window of another program in a known colour, with the real browser engine
// in its own process. The service's player cannot be reached from a test: a
// server on 127.0.0.1 stands in for its script, and the player it makes is
// what the service's is, a frame of another site that draws the video (a
// red picture with a white control bar on a layer of its own across its
// bottom). The window decides it shows the player page from a video link,
// as the program does. The whole picture takes the opacity as one: the
// video shows at 20 % over the colour behind, and neither the page's black
// backdrop under the video nor the video under the control bar shows
// through; the same frame loaded as an ordinary page shows the same, and so
// does a page that takes its background only after it has loaded. The
// photographs are kept in build/test/artefacts/video-translucent-*.png.
#include <unistd.h>

#include <map>

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "common/floating_snip_panel.h"
#include "media/floating_media_window.h"
#include "media/remote_media_web_page.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/x11/x11_window_system.h"
#include "support/hud.h"
#include "support/settings_store.h"
#include "x11/support/foreign_x_client.h"
#include "x11/support/screen_colour.h"
#include "x11/support/screenshot_artefacts.h"

namespace tolva {
namespace {

using test::averageAt;
using test::describe;
using test::near;
using test::over;

constexpr QRgb kVideo = 0xffc03020;
constexpr QRgb kControls = 0xffffffff;
constexpr QRgb kBehind = 0xff0000ff;
constexpr double kOpacity = 0.2;

// Serves the stand-in player script and the video frame's page; the frame
// is asked for from "localhost", another site than the page's 127.0.0.1,
// as the service's player is another site than the page that embeds it.
class PlayerServer : public QObject {
public:
    PlayerServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url(const QString& host, const QString& path) const {
        return QUrl(QStringLiteral("http://%1:%2%3").arg(host).arg(server_.serverPort()).arg(path));
    }
    std::map<QString, int> hits;

private:
    void answer(QTcpSocket* socket) {
        const QByteArray request = socket->readAll();
        const QList<QByteArray> line = request.left(request.indexOf('\r')).split(' ');
        const QString path = line.size() > 1 ? QUrl(QString::fromLatin1(line[1])).path() : QString();
        ++hits[path];
        QByteArray body = "missing";
        QByteArray type = "text/html; charset=utf-8";
        int status = 200;
        if (path == QLatin1String("/iframe_api")) {
            type = "application/javascript";
            body =
                "window.YT = { Player: function (id, options) {"
                "  var frame = document.createElement('iframe');"
                "  frame.src = '" +
                url(QStringLiteral("localhost"), QStringLiteral("/video")).toEncoded() +
                "';"
                "  document.getElementById(id).appendChild(frame);"
                "  setTimeout(function () { options.events.onReady({}); }, 50);"
                "} };"
                "setTimeout(function () { onYouTubeIframeAPIReady(); }, 0);";
        } else if (path == QLatin1String("/video")) {
            body = QByteArray("<html><body style='margin:0;background:#c03020'>") + kControlBar +
                   "</body></html>";
        } else if (path == QLatin1String("/late-background")) {
            // The engine hears of a page's background again when it changes,
            // here well after the load has finished.
            body = QByteArray("<html><body style='margin:0;background:#000000'>") + kControlBar +
                   "<script>addEventListener('load', function () { setTimeout(function () {"
                   "  document.body.style.background = '#c03020'; }, 300); });</script></body></html>";
        } else {
            status = 404;
        }
        socket->write("HTTP/1.0 " + QByteArray::number(status) + " X\r\nContent-Type: " + type +
                      "\r\nCache-Control: no-store\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    static constexpr const char* kControlBar =
        "<div style='position:fixed;left:0;right:0;bottom:0;height:40%;background:#ffffff;"
        "will-change:transform'></div>";
    QTcpServer server_;
};

// Waits in real time, running what falls due on the window's clock.
bool waitFor(const std::function<bool()>& condition, FakeScheduler& scheduler, int timeoutMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        scheduler.runDue();
        if (condition()) return true;
        QTest::qWait(20);
    }
    return condition();
}

TEST(VideoPlayerTranslucencyX11Test,
     AtTwentyPercentThePlayerPageAndAnOrdinaryPageShowAsOnePictureOverTheWindowBehind) {
    // The engine's sandbox cannot start for root; only this harness turns it
    // off, never the program.
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const QString build = qEnvironmentVariable("TOLVA_BUILD_DIR");
    ASSERT_FALSE(build.isEmpty());
    X11WindowSystem windows;
    ASSERT_TRUE(windows.compositorRunning()) << "this test runs under a compositor";

    PlayerServer server;
    // The window behind belongs to another program, as it would; one of this
    // process would be stacked with the video window as one program's.
    test::ForeignXClient other;
    ASSERT_TRUE(other.ok());
    other.showManagedWindow(QGuiApplication::primaryScreen()->geometry(), QColor::fromRgb(kBehind));
    other.sync();

    FakeScheduler scheduler;
    FakeDefaultsStore defaults;
    SettingsStore settings{defaults, scheduler};
    HUD hud{scheduler, [] { return false; }, [] { return QPoint(5, 5); }};
    QTemporaryDir profile;
    MediaServiceAddresses addresses;
    addresses.playerScript = server.url(QStringLiteral("127.0.0.1"), QStringLiteral("/iframe_api"));
    addresses.watchPage = server.url(QStringLiteral("127.0.0.1"), QStringLiteral("/watch"));
    addresses.playerPageBase = server.url(QStringLiteral("127.0.0.1"), QStringLiteral("/"));
    auto window = FloatingMediaWindow::make(FloatingMediaWindow::Services{
        settings,
        scheduler,
        hud,
        windows,
        defaults,
        RemoteMediaWebPage::factory(
            {build + QStringLiteral("/src/") + QString::fromLatin1(RemoteMediaWebPage::kProgramName)}),
        profile.path(),
        addresses,
        [](const QUrl&, std::function<void(bool)> done) { done(false); },
        [] { return false; },
        {},
        {},
        {}});
    ASSERT_NE(window, nullptr);
    window->applyOpacity(kOpacity);

    struct Case {
        const char* name;
        QUrl link;
        bool playerPage;
        const char* page;
    };
    const Case cases[] = {
        // A video link: the window shows its player page.
        {"player page", QUrl(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ")), true, "/video"},
        // The frame's own page, as an ordinary page of the browse mode.
        {"ordinary page", server.url(QStringLiteral("localhost"), QStringLiteral("/video")), false, "/video"},
        // One that takes its background once it has loaded.
        {"late background", server.url(QStringLiteral("127.0.0.1"), QStringLiteral("/late-background")),
         false, "/late-background"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString page = QString::fromLatin1(c.page);
        const int frames = server.hits[page];
        window->load(c.link);
        window->show(false);
        EXPECT_EQ(window->usingPlayerPage(), c.playerPage);
        ASSERT_TRUE(
            waitFor([&] { return window->panel()->isVisible() && server.hits[page] > frames; }, scheduler));

        const QRect frame = window->panel()->frameGeometry();
        const int x = frame.center().x();
        // The video's picture, below the window's bars; and the control bar.
        const QPoint onVideo(x, frame.top() + frame.height() * 2 / 5);
        const QPoint onControls(x, frame.top() + frame.height() * 9 / 10);
        const QRgb expectedVideo = over(kVideo, kOpacity, kBehind);
        const QRgb expectedControls = over(kControls, kOpacity, kBehind);
        QRgb video = 0, controls = 0;
        const bool shows = waitFor(
            [&] {
                video = averageAt(onVideo);
                controls = averageAt(onControls);
                return near(video, expectedVideo, 12) && near(controls, expectedControls, 12);
            },
            scheduler);
        test::photographDesktop(
            QStringLiteral("video-translucent-%1.png")
                .arg(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'))));
        EXPECT_TRUE(shows) << "video " << describe(video) << " (expected about " << describe(expectedVideo)
                           << "), controls " << describe(controls) << " (expected about "
                           << describe(expectedControls) << ")";
    }
}

}  // namespace
}  // namespace tolva
