// x11-layouts: side
//
// The main road of the program, end to end, the way a user walks it: the
// real program runs with its tray icon docked, another program shows a
// pattern, the snip shortcut (pressed with xdotool) freezes both monitors
// under the selection overlay, and Escape closes it again.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QDir>
#include <QProcess>

#include "x11/support/foreign_x_client.h"
#include "x11/support/tarnwick_process.h"

namespace tolva::test {
namespace {

// Monitor A of the harness's side layout: primary, at the desktop's origin.
const QRect kMonitorA(0, 0, 1600, 900);
const QRect kMonitorB(1600, 0, 1280, 1024);

void xdotool(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0) << args.join(' ').toStdString();
}

// A tray host on the top edge, so that the program's icon has a place.
class TrayHost {
public:
    TrayHost() {
        process_.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"),
                                                  QStringLiteral("--align"), QStringLiteral("right"),
                                                  QStringLiteral("--widthtype"), QStringLiteral("request"),
                                                  QStringLiteral("--height"), QStringLiteral("24"),
                                                  QStringLiteral("--SetDockType"), QStringLiteral("true")});
    }
    ~TrayHost() {
        process_.kill();
        process_.waitForFinished(3000);
    }
    bool started() { return process_.waitForStarted(5000); }

private:
    QProcess process_;
};

// The override-redirect windows of the desktop that are mapped now, with
// their geometry.
std::vector<QRect> mappedOverrideRedirectWindows(ForeignXClient& x) {
    std::vector<QRect> out;
    xcb_connection_t* c = x.connection();
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, x.root()), nullptr);
    if (!tree) return out;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        auto* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        if (attributes && geometry && attributes->override_redirect &&
            attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            out.emplace_back(geometry->x, geometry->y, geometry->width, geometry->height);
        std::free(attributes);
        std::free(geometry);
    }
    std::free(tree);
    return out;
}

bool hasWindowAt(ForeignXClient& x, const QRect& where) {
    for (const QRect& r : mappedOverrideRedirectWindows(x))
        if (r == where) return true;
    return false;
}

// The overlay dims the frozen picture: every channel well below the live one.
bool looksDimmed(QRgb shown, QRgb live) {
    const auto dimmed = [](int s, int l) { return s <= l * 0.6 + 2; };
    return dimmed(qRed(shown), qRed(live)) && dimmed(qGreen(shown), qGreen(live)) &&
           dimmed(qBlue(shown), qBlue(live)) && shown != live;
}

class SnipFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok());
        x.showPattern(kMonitorA.united(kMonitorB), testPattern);
        x.sync();
        ASSERT_TRUE(tray.started());
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitForOutput(QStringLiteral("Started Tarnwick"), 10000)) << program.output().toStdString();
    }

    ForeignXClient x;
    TrayHost tray;
    TarnwickProcess program;
};

TEST_F(SnipFlowTest, TheSnipShortcutFreezesBothMonitorsAndEscapeClosesTheOverlay) {
    // A point of the pattern with every channel bright enough to see dimming.
    const QPoint probeA(700, 400), probeB(2000, 500);
    ASSERT_GT(qRed(testPattern(probeA.x(), probeA.y())) + qGreen(testPattern(probeA.x(), probeA.y())), 60);

    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")});
    ASSERT_TRUE(waitFor([&] { return hasWindowAt(x, kMonitorA) && hasWindowAt(x, kMonitorB); }, 10000))
        << program.output().toStdString();
    for (const QPoint p : {probeA, probeB}) {
        EXPECT_TRUE(waitFor([&] { return looksDimmed(x.screenPixels(QRect(p, QSize(1, 1))).pixel(0, 0),
                                                     testPattern(p.x(), p.y())); }))
            << p.x() << "," << p.y();
    }

    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(waitFor([&] { return !hasWindowAt(x, kMonitorA) && !hasWindowAt(x, kMonitorB); }));
    EXPECT_TRUE(waitFor([&] { return x.screenPixels(QRect(probeA, QSize(1, 1))).pixel(0, 0) ==
                                     testPattern(probeA.x(), probeA.y()); }));

    // Pressed again, a fresh snip starts.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")});
    EXPECT_TRUE(waitFor([&] { return hasWindowAt(x, kMonitorA); }, 10000));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(waitFor([&] { return !hasWindowAt(x, kMonitorA); }));
}

}  // namespace
}  // namespace tolva::test
