// x11-layouts: single
// x11-wms: openbox-picom openbox
//
// The real program's video window at 20 % opacity over a window of a known
// colour: under a compositor the colour behind shows through the page (its
// own light background included), and the photograph is kept in
// build/test/artefacts/video-translucent-<wm>.png; without one, nothing can
// be see-through and the page fades toward white as before. A compositor
// started and stopped while the window shows is followed at once.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>
#include <QWindow>

#include "x11/support/one_page_server.h"
#include "x11/support/program_windows.h"
#include "x11/support/screen_colour.h"
#include "x11/support/screenshot_artefacts.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/video_window.h"
#include "x11/support/waiting.h"

namespace tolva::test {
namespace {

constexpr QRgb kPageBackground = 0xfff3e6c4;
constexpr QRgb kBehind = 0xff0000ff;
constexpr double kOpacity = 0.2;

// A plain window painted in one colour, under everything else.
class ColourWindow : public QWidget {
public:
    explicit ColourWindow(QRgb colour) : colour_(colour) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
        setWindowTitle(QStringLiteral("Behind"));
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor::fromRgb(colour_)); }

private:
    QRgb colour_;
};

// A light page served here, shown in the program's video window over a
// window of the colour behind.
struct VideoOverColour {
    // Shows the colour behind, then the page over it in the video window.
    void open() {
        behind.setGeometry(QGuiApplication::primaryScreen()->geometry());
        behind.show();
        ASSERT_TRUE(waitFor([&] { return behind.isVisible() && behind.windowHandle()->isExposed(); }));
        ASSERT_NO_FATAL_FAILURE(startWithTheVideoWindow(program, server.url(), window));
        ASSERT_TRUE(waitFor([&] { return server.hits > 0; }, 20000)) << program.output().toStdString();
    }

    OnePageServer server{
        "<html><body style='background:#f3e6c4;color:#1d1d1d;font:18px sans-serif'>"
        "<h1>A light page</h1></body></html>"};
    ColourWindow behind{kBehind};
    TarnwickProcess program;
    QString window;
};

TEST(VideoWindowTranslucencyX11Test, AtTwentyPercentThePageLetsTheWindowBehindShowWhereACompositorBlends) {
    seedSettings([](AppSettings& s) { s.media.opacity = kOpacity; });
    const bool composited = qEnvironmentVariable("TOLVA_X11_WM").endsWith(QLatin1String("picom"));
    VideoOverColour video;
    ASSERT_NO_FATAL_FAILURE(video.open());
    TarnwickProcess& program = video.program;
    const QRect frame = windowGeometry(video.window);
    ASSERT_FALSE(frame.isEmpty());
    // Well below the bars, on the page's own background.
    const QPoint onPage(frame.center().x(), frame.bottom() - frame.height() / 4);

    // The page at 20 % over the colour behind; without a compositor, at 20 %
    // over white (the colour behind cannot show).
    const QRgb expected = over(kPageBackground, kOpacity, composited ? kBehind : qRgb(255, 255, 255));
    QRgb seen = 0;
    const bool shows = waitFor([&] { return near(seen = averageAt(onPage), expected, 24); }, 30000);
    photographDesktop(QStringLiteral("video-translucent-%1.png").arg(qEnvironmentVariable("TOLVA_X11_WM")));
    EXPECT_TRUE(shows) << "saw " << describe(seen) << ", expected about " << describe(expected) << "\n"
                       << program.output().toStdString();
    if (composited) {
        // The bars stay opaque: no blue there.
        const QRgb bar = averageAt(QPoint(frame.center().x(), frame.top() + 14));
        EXPECT_LT(qBlue(bar) - qRed(bar), 60) << describe(bar);
    }
    ASSERT_TRUE(program.terminate(5000));
}

TEST(VideoWindowTranslucencyX11Test, ACompositorStartedOrStoppedWhileTheWindowShowsIsFollowedAtOnce) {
    if (qEnvironmentVariable("TOLVA_X11_WM").endsWith(QLatin1String("picom")))
        GTEST_SKIP() << "the run's own compositor cannot be stopped here";
    constexpr double kThirty = 0.3;
    seedSettings([](AppSettings& s) { s.media.opacity = kThirty; });
    VideoOverColour video;
    ASSERT_NO_FATAL_FAILURE(video.open());
    TarnwickProcess& program = video.program;
    const QRect frame = windowGeometry(video.window);
    const QPoint onPage(frame.center().x(), frame.bottom() - frame.height() / 4);
    const QRgb faded = over(kPageBackground, kThirty, qRgb(255, 255, 255));
    const QRgb blended = over(kPageBackground, kThirty, kBehind);
    QRgb seen = 0;
    ASSERT_TRUE(waitFor([&] { return near(seen = averageAt(onPage), faded, 24); }, 30000))
        << "saw " << describe(seen) << ", expected about " << describe(faded);

    // Started: the colour behind shows through, with nothing else done.
    QProcess picom;
    picom.setProgram(QStringLiteral("picom"));
    picom.setArguments({QStringLiteral("--backend"), QStringLiteral("xrender"), QStringLiteral("--config"),
                        QStringLiteral("/dev/null")});
    picom.start();
    ASSERT_TRUE(picom.waitForStarted(5000)) << "picom is not installed";
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("A compositor started"), 10000))
        << program.output().toStdString();
    EXPECT_TRUE(waitFor([&] { return near(seen = averageAt(onPage), blended, 24); }, 10000))
        << "saw " << describe(seen) << ", expected about " << describe(blended);
    photographDesktop(QStringLiteral("video-compositor-started.png"));

    // Stopped: faded toward white again, not darkened.
    picom.terminate();
    ASSERT_TRUE(picom.waitForFinished(5000));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("A compositor stopped"), 10000))
        << program.output().toStdString();
    EXPECT_TRUE(waitFor([&] { return near(seen = averageAt(onPage), faded, 24); }, 10000))
        << "saw " << describe(seen) << ", expected about " << describe(faded);
    ASSERT_TRUE(program.terminate(5000));
}

}  // namespace
}  // namespace tolva::test
