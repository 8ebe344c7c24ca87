// x11-layouts: single
//
// The real program's video window against a page of a local server (no
// internet): a page keeps the background its author gave it (photographed
// into build/test/artefacts/video-local-page.png), and as the root user with
// the engine's sandbox left on, the window refuses to open while the rest of
// the program goes on working.
#include <unistd.h>

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>

#include "x11/support/one_page_server.h"
#include "x11/support/program_windows.h"
#include "x11/support/screenshot_artefacts.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/video_window.h"
#include "x11/support/waiting.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

// The page's own colours: dark text on a light, warm background.
constexpr QRgb kPageBackground = 0xfff3e6c4;

// The share of `area` on screen painted in about the page's own background
// (the window's opacity may lighten it a little).
double pageBackgroundShare(const QRect& area) {
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) return 0;
    qint64 matching = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb c = row[x];
            if (std::abs(qRed(c) - qRed(kPageBackground)) <= 16 &&
                std::abs(qGreen(c) - qGreen(kPageBackground)) <= 16 &&
                std::abs(qBlue(c) - qBlue(kPageBackground)) <= 16)
                ++matching;
        }
    }
    return double(matching) / double(qint64(shot.width()) * shot.height());
}

class VideoWindowProgramX11Test : public testing::Test {
protected:
    void SetUp() override { seedSettings(); }
};

TEST_F(VideoWindowProgramX11Test, ALocalPageKeepsItsOwnBackground) {
    OnePageServer server(
        "<html><body style='background:#f3e6c4;color:#1d1d1d;font:18px sans-serif'>"
        "<h1>A local page</h1><p>Dark text on the page's own light background.</p></body></html>");
    TarnwickProcess program;
    QString window;
    ASSERT_NO_FATAL_FAILURE(startWithTheVideoWindow(program, server.url(), window));
    ASSERT_TRUE(waitFor([&] { return server.hits > 0; }, 20000)) << program.output().toStdString();
    const QRect frame = windowGeometry(window);
    ASSERT_FALSE(frame.isEmpty());
    // Below the bars the page fills the window with its own colour.
    EXPECT_TRUE(waitFor([&] { return pageBackgroundShare(frame) > 0.5; }, 20000))
        << "share " << pageBackgroundShare(frame) << "\n"
        << program.output().toStdString();
    photographDesktop(QStringLiteral("video-local-page.png"));
    // The engine says nothing on the terminal: no warning about its shared
    // graphics context, its messages only in our debug log.
    const QString output = program.output();
    EXPECT_FALSE(output.contains(QStringLiteral("AA_ShareOpenGLContexts"))) << output.toStdString();
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        EXPECT_FALSE(line.startsWith(QLatin1String("qt.webengine")) || line.startsWith(QLatin1Char('[')) ||
                     line.startsWith(QLatin1String("js:")))
            << line.toStdString();
    }
    ASSERT_TRUE(program.terminate(5000));
}

// A video window another program destroyed (`xdotool windowclose`, behind
// the toolkit's back) is made again by the next link, in a new window,
// without the program warning of the requests that failed on the dead one.
TEST_F(VideoWindowProgramX11Test, AWindowAnotherProgramDestroyedOpensAgainAtTheNextLink) {
    OnePageServer server("<html><body style='background:#f3e6c4'><h1>A local page</h1></body></html>");
    TarnwickProcess program;
    QString window;
    ASSERT_NO_FATAL_FAILURE(startWithTheVideoWindow(program, server.url(), window));
    ASSERT_TRUE(xdotool({QStringLiteral("windowclose"), window}));
    ASSERT_TRUE(
        program.waitForOutput(QStringLiteral("Another program destroyed the window \"Video\""), 10000))
        << program.output().toStdString();
    ASSERT_TRUE(waitFor([] { return visibleWindow(QStringLiteral("Video")).isEmpty(); }));

    ASSERT_EQ(TarnwickProcess::runOnce({videoLink(server.url())}), 0);
    QString again;
    ASSERT_TRUE(waitFor([&] { return !(again = visibleWindow(QStringLiteral("Video"))).isEmpty(); }, 20000))
        << program.output().toStdString();
    EXPECT_NE(again, window);
    EXPECT_FALSE(program.output().contains(QStringLiteral("XCB error"))) << program.output().toStdString();
    ASSERT_TRUE(program.terminate(5000));
}

TEST_F(VideoWindowProgramX11Test, AsRootTheWindowRefusesAndTheProgramGoesOn) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the root user is refused (the unit tests cover the rule)";
    TarnwickProcess program;
    // The user did not turn the sandbox off, whatever this shell has.
    program.setEnvironment(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QString());
    program.setEnvironment(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QString());
    ASSERT_TRUE(program.startAndWaitUntilStarted());
    ASSERT_EQ(
        TarnwickProcess::runOnce({videoLink(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ"))}),
        0);
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("The video window cannot run as the root user."), 10000))
        << program.output().toStdString();

    // Still running, still answering: a second launch reaches it and the
    // calendar opens; no video window was ever made.
    ASSERT_EQ(TarnwickProcess::runOnce({QStringLiteral("tarnwick://calendar")}), 0);
    EXPECT_TRUE(waitFor([] { return !visibleWindow(QStringLiteral("Mini Calendar")).isEmpty(); }))
        << program.output().toStdString();
    EXPECT_TRUE(visibleWindow(QStringLiteral("Video")).isEmpty());
    ASSERT_TRUE(program.terminate(5000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace tolva::test
