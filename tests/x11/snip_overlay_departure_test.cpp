// x11-layouts: single
// x11-wms: openbox xfwm4
//
// The snip overlay leaves the screen the moment a snip ends, also under a
// compositing manager that hands a full-screen window the screen directly
// (xfwm4 with its compositor): the desktop beside the new pin is live again
// within half a second of the pin appearing, snip after snip, while the
// overlay's windows are kept for the next snip.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <QColor>
#include <QRect>

#include "core/app_settings.h"
#include "core/hotkey_action.h"
#include "platform/x11/x11_window_list.h"
#include "x11/support/foreign_x_client.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

using Clock = std::chrono::steady_clock;

// The one monitor of the harness's single layout, covered by the overlay as
// a whole screen is.
const QRect kScreen(0, 0, 1920, 1080);

std::vector<QRect> pinFrames() {
    std::vector<QRect> out;
    for (const ListedWindow& w : X11WindowList().frontToBack())
        if (w.className == QStringLiteral("Tarnwick") && !w.hidden && !w.overrideRedirect)
            out.push_back(w.frame.toRect());
    return out;
}

bool hasPin(const QRect& frame) {
    for (const QRect& r : pinFrames())
        if (r == frame) return true;
    return false;
}

// A point near `at` where every channel of the pattern is bright enough for
// the overlay's dimming to show.
QPoint brightPointNear(QPoint at) {
    for (int dy = 0; dy < 64; ++dy)
        for (int dx = 0; dx < 64; ++dx) {
            const QRgb p = testPattern(at.x() + dx, at.y() + dy);
            if (qRed(p) > 100 && qGreen(p) > 100 && qBlue(p) > 100) return at + QPoint(dx, dy);
        }
    return at;
}

int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

class SnipOverlayDepartureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok());
        seedSettings([](AppSettings& s) {
            s.floating.placeInTopRight = false;
            // xfwm4 keeps Ctrl+Alt+D (show the desktop) for itself; the
            // alert about it is not what this test looks at.
            s.setCombo(std::nullopt, HotkeyAction::screenDraw);
        });
        // Short of the whole screen: a compositing manager hands a window
        // that covers all of it the screen directly, which no desktop has.
        x.showPattern(kScreen.adjusted(0, 0, 0, -80), testPattern);
        x.sync();
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitForOutput(QStringLiteral("Started Tarnwick"), 10000))
            << program.output().toStdString();
        probes = {brightPointNear(QPoint(1300, 700)), brightPointNear(QPoint(100, 920))};
    }

    QRgb shown(QPoint p) { return x.screenPixels(QRect(p, QSize(1, 1))).pixel(0, 0); }
    bool allLive() {
        for (const QPoint p : probes)
            if (channelDistance(shown(p), testPattern(p.x(), p.y())) > 8) return false;
        return true;
    }
    bool allDimmed() {
        for (const QPoint p : probes) {
            const QRgb s = shown(p), live = testPattern(p.x(), p.y());
            if (!(qRed(s) < qRed(live) * 0.6 && qGreen(s) < qGreen(live) * 0.6 && qBlue(s) < qBlue(live) * 0.6))
                return false;
        }
        return true;
    }

    std::string describeProbes() {
        std::string out;
        for (const QPoint p : probes)
            out += QStringLiteral("(%1,%2) shows %3, live %4; ")
                       .arg(p.x())
                       .arg(p.y())
                       .arg(QColor(shown(p)).name(), QColor(testPattern(p.x(), p.y())).name())
                       .toStdString();
        return out;
    }

    ForeignXClient x;
    TarnwickProcess program;
    std::vector<QPoint> probes;
};

TEST_F(SnipOverlayDepartureTest, TheDesktopIsLiveAgainWithinHalfASecondOfThePin) {
    ASSERT_TRUE(waitFor([&] { return allLive(); })) << "the pattern did not show: " << describeProbes();
    // The first snip makes the overlay's windows; the next ones reuse them.
    const std::vector<QRect> selections = {QRect(300, 200, 320, 240), QRect(200, 500, 200, 150),
                                           QRect(700, 150, 240, 160)};
    for (const QRect& selection : selections) {
        SCOPED_TRACE(selection.x());
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")}));
        ASSERT_TRUE(waitFor([&] { return allDimmed(); })) << describeProbes() << program.output().toStdString();
        ASSERT_TRUE(program.waitForOutput(QStringLiteral("Selection overlay holds the keyboard."), 10000));
        ASSERT_TRUE(dragPointer(selection.topLeft(),
                                selection.topLeft() + QPoint(selection.width(), selection.height())));
        ASSERT_TRUE(waitFor([&] { return hasPin(selection); })) << program.output().toStdString();
        const Clock::time_point pinned = Clock::now();
        ASSERT_TRUE(waitFor([&] { return allLive(); }, 10000)) << "the overlay stayed on the screen: " << describeProbes();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pinned);
        EXPECT_LE(took.count(), 500) << "the desktop came back " << took.count() << " ms after the pin";
    }
}

}  // namespace
}  // namespace tolva::test
