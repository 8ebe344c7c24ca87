// x11-layouts: side
// x11-wms: openbox openbox-picom openbox-picom-shadows
//
// The main road of the program, end to end, the way a user walks it: the
// real program runs with its tray icon docked, another program shows a
// pattern, the snip shortcut (pressed with xdotool) freezes both monitors
// under the selection overlay, a drag makes a pin with exactly the pixels
// that were under it, and Escape closes the overlay instead.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>

#include "core/app_settings.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/linux/ini_defaults_store.h"
#include "platform/x11/x11_window_list.h"
#include "support/settings_store.h"
#include "x11/support/foreign_window.h"
#include "x11/support/foreign_x_client.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/tray_host.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

// Monitor A of the harness's side layout: primary, at the desktop's origin.
const QRect kMonitorA(0, 0, 1600, 900);
const QRect kMonitorB(1600, 0, 1280, 1024);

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

// The program's pins: its ordinary, visible windows.
std::vector<QRect> pinFrames() {
    std::vector<QRect> out;
    for (const ListedWindow& w : X11WindowList().frontToBack())
        if (w.className == QStringLiteral("Tarnwick") && !w.hidden && !w.overrideRedirect)
            out.push_back(w.frame.toRect());
    return out;
}

std::string describe(const std::vector<QRect>& frames) {
    std::string out;
    for (const QRect& r : frames)
        out += QStringLiteral("%1x%2+%3+%4 ").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
    return out;
}

// The frame of another program's window, with its decorations.
std::optional<QRect> frameOf(std::uint32_t window) {
    for (const ListedWindow& w : X11WindowList().frontToBack())
        if (w.id == window) return w.frame.toRect();
    return std::nullopt;
}

std::optional<QRect> pinOfSize(QSize size) {
    for (const QRect& r : pinFrames())
        if (r.size() == size) return r;
    return std::nullopt;
}

QImage patternImage(QRect area) {
    QImage image(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) image.setPixel(x, y, testPattern(area.x() + x, area.y() + y));
    return image;
}

// The largest difference of one colour channel between two images.
int maxChannelDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// Whether the pin shows, pixel for pixel, what the desktop showed at
// `source` (a pin may be larger than a small capture, which then sits inside
// it): compared over the middle of the picture, clear of the pin's rounded
// corners and controls.
bool pinShows(ForeignXClient& x, QRect pin, QRect source) {
    const QRect inside(20, 70, source.width() - 40, source.height() - 90);
    const QImage expected = patternImage(inside.translated(source.topLeft()));
    x.sync();
    const QImage shown = x.screenPixels(pin);
    for (int dy = 0; dy <= pin.height() - source.height(); ++dy)
        for (int dx = 0; dx <= pin.width() - source.width(); ++dx)
            if (maxChannelDifference(shown.copy(inside.translated(dx, dy)), expected) <= 2) return true;
    return false;
}

class SnipFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok());
        // Pins open where their selection was, not in the top-right corner.
        seedSettings([](AppSettings& s) { s.floating.placeInTopRight = false; });
        pattern = x.showPattern(kMonitorA.united(kMonitorB), testPattern);
        x.sync();
        ASSERT_TRUE(tray.started());
        configure(program);
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitForOutput(QStringLiteral("Started Tarnwick"), 10000)) << program.output().toStdString();
    }

    // Presses the snip (or live pin) shortcut; the overlay covers both
    // monitors.
    void openOverlay(const QString& shortcut = QStringLiteral("ctrl+alt+s")) {
        ASSERT_TRUE(xdotool({QStringLiteral("key"), shortcut}));
        ASSERT_TRUE(waitFor([&] { return hasWindowAt(x, kMonitorA) && hasWindowAt(x, kMonitorB); }, 10000))
            << program.output().toStdString();
    }

    virtual void configure(TarnwickProcess&) {}
    // Opens the overlay with the pointer still and closes it again: the
    // crosshair comes with the darkened screen and stays through the view's
    // paint.
    void expectTheCrosshairWithTheDarkenedScreen();

    ForeignXClient x;
    xcb_window_t pattern = 0;
    TrayHost tray;
    TarnwickProcess program;
};

// The program with Qt scaling its interface by 2: the X server's pixels and
// Qt's units differ by that factor.
class SnipFlowAtScale2Test : public SnipFlowTest {
protected:
    void configure(TarnwickProcess& p) override {
        p.setEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    }
};

TEST_F(SnipFlowTest, ADraggedRegionBecomesAPinWithExactlyThosePixels) {
    // Inside monitor A: the pin opens exactly over the selection.
    const QRect selection(300, 200, 320, 240);
    openOverlay();
    ASSERT_TRUE(dragPointer(selection.topLeft(),
                            selection.topLeft() + QPoint(selection.width(), selection.height())));
    ASSERT_TRUE(waitFor([&] { return pinFrames() == std::vector<QRect>{selection}; }, 10000))
        << describe(pinFrames()) << program.output().toStdString();
    EXPECT_TRUE(waitFor([&] { return !hasWindowAt(x, kMonitorA) && !hasWindowAt(x, kMonitorB); }));

    // From A across onto B: the selection stays on the display the drag
    // began on, so the pin holds A's part only, 150 x 200 (in a pin of the
    // smallest width, 160, kept on A).
    const QRect clipped(1450, 300, 150, 200);
    openOverlay();
    ASSERT_TRUE(dragPointer(clipped.topLeft(), QPoint(1750, 500)));
    std::optional<QRect> second;
    ASSERT_TRUE(waitFor([&] { return (second = pinOfSize(QSize(160, 200))).has_value(); }, 10000))
        << describe(pinFrames()) << program.output().toStdString();
    EXPECT_TRUE(kMonitorA.contains(*second)) << describe({*second});

    // The pattern goes away: what still shows it is the pins.
    x.destroyWindow(pattern);
    x.setRootBackground(QColor(40, 40, 40));
    EXPECT_TRUE(waitFor([&] { return pinShows(x, selection, selection); }));
    EXPECT_TRUE(waitFor([&] { return pinShows(x, *second, clipped); }));
    EXPECT_EQ(pinFrames().size(), 2u);

    // Kept beside the build for a look at what the user saw.
    const QString folder = qEnvironmentVariable("TOLVA_BUILD_DIR") + QStringLiteral("/artefacts");
    QDir().mkpath(folder);
    x.screenPixels(kMonitorA.united(kMonitorB)).save(folder + QStringLiteral("/snip-flow-pins.png"));
}

TEST_F(SnipFlowTest, ALiveClickPinsTheWindowUnderThePointerEvenThroughOurOwnPin) {
    auto editor = ForeignWindow::spawn(QStringLiteral("Editor"), QRect(400, 300, 400, 300));
    ASSERT_TRUE(editor);
    std::optional<QRect> frame;
    ASSERT_TRUE(waitFor([&] { return (frame = frameOf(editor->window())).has_value() && frame->height() > 300; }));

    // A plain pin of part of the editor lies over it.
    const QRect over(500, 400, 200, 150);
    openOverlay();
    ASSERT_TRUE(dragPointer(over.topLeft(), over.bottomRight() + QPoint(1, 1)));
    ASSERT_TRUE(waitFor([&] { return pinFrames() == std::vector<QRect>{over}; }, 10000))
        << describe(pinFrames()) << program.output().toStdString();

    // Live pin: a click on our pin picks the editor behind it, frame and all.
    openOverlay(QStringLiteral("ctrl+alt+shift+s"));
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("475")}));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    std::optional<QRect> live;
    ASSERT_TRUE(waitFor([&] { return (live = pinOfSize(frame->size())).has_value(); }, 10000))
        << describe(pinFrames()) << " frame " << describe({*frame}) << program.output().toStdString();
    const QPoint middle = live->center() + QPoint(0, 20);
    EXPECT_TRUE(waitFor([&] {
        x.sync();
        return x.screenPixels(QRect(middle, QSize(1, 1))).pixel(0, 0) == qRgb(0x33, 0x66, 0x99);
    })) << middle.x() << "," << middle.y();

    // Where only the desktop lies there is nothing to pin: an alert says so
    // (one more window of ours), and once it is answered the two pins are
    // all there is.
    const std::vector<QRect> pins = pinFrames();
    ASSERT_EQ(pins.size(), 2u);
    openOverlay(QStringLiteral("ctrl+alt+shift+s"));
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("2500"), QStringLiteral("900")}));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(waitFor([&] { return pinFrames().size() == 3; })) << describe(pinFrames());
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    EXPECT_TRUE(waitFor([&] {
        const std::vector<QRect> now = pinFrames();
        return now.size() == 2 && std::find(now.begin(), now.end(), pins[0]) != now.end() &&
               std::find(now.begin(), now.end(), pins[1]) != now.end();
    })) << describe(pinFrames());
}

// A live window pick where Qt scales by 2: the window under the pointer is
// found (not "no window"), and its pin is the window's size on the screen,
// showing the window.
TEST_F(SnipFlowAtScale2Test, ALiveClickPinsTheWindowUnderThePointer) {
    auto editor = ForeignWindow::spawn(QStringLiteral("Editor"), QRect(400, 300, 400, 300));
    ASSERT_TRUE(editor);
    std::optional<QRect> frame;
    ASSERT_TRUE(
        waitFor([&] { return (frame = frameOf(editor->window())).has_value() && frame->height() > 300; }));

    openOverlay(QStringLiteral("ctrl+alt+shift+s"));
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("475")}));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    // Half a point of rounding on each side at most.
    std::optional<QRect> live;
    const auto aboutTheFrame = [&] {
        for (const QRect& r : pinFrames())
            if (std::abs(r.width() - frame->width()) <= 2 && std::abs(r.height() - frame->height()) <= 2) {
                live = r;
                return true;
            }
        return false;
    };
    ASSERT_TRUE(waitFor(aboutTheFrame, 10000))
        << describe(pinFrames()) << " frame " << describe({*frame}) << program.output().toStdString();
    EXPECT_FALSE(program.output().contains(QStringLiteral("No window is under the pointer")));
    const QPoint middle = live->center() + QPoint(0, 20);
    EXPECT_TRUE(waitFor([&] {
        x.sync();
        return x.screenPixels(QRect(middle, QSize(1, 1))).pixel(0, 0) == qRgb(0x33, 0x66, 0x99);
    })) << middle.x()
        << "," << middle.y();
}

// A window of ours inside the region is left out, and what shows in its
// place is the desktop as the user sees it, also where a compositing manager
// paints the desktop itself and leaves no wallpaper to read.
TEST_F(SnipFlowTest, AWindowOfOursInTheRegionLeavesTheDesktopInItsPlace) {
    x.destroyWindow(pattern);
    // Where the compositing manager draws shadows, a wallpaper as desktops
    // set one: the picture is composed over it, and the shadow around our
    // pin, which only the screen shows, must not come with it.
    const QColor background(40, 90, 140);
    const bool wallpaper = qEnvironmentVariable("TOLVA_X11_WM") == QLatin1String("openbox-picom-shadows");
    if (wallpaper)
        x.setWallpaper(background);
    else
        x.setRootBackground(background);
    // The bare desktop, as the screen shows it (a compositor may paint it in
    // its own colour). Until the compositor has read the wallpaper it paints
    // its own colour there too, and the desktop is the wallpaper only once
    // the screen shows it.
    const QPoint bare(1400, 800);
    x.sync();
    QRgb desktop = 0;
    ASSERT_TRUE(waitFor([&] {
        desktop = x.screenPixels(QRect(bare, QSize(1, 1))).pixel(0, 0);
        if (wallpaper && qRgb(qRed(desktop), qGreen(desktop), qBlue(desktop)) != background.rgb())
            return false;
        return x.screenPixels(QRect(600, 100, 1, 1)).pixel(0, 0) == desktop;
    })) << QColor(desktop).name().toStdString();

    const QRect first(900, 300, 200, 160);
    openOverlay();
    ASSERT_TRUE(dragPointer(first.topLeft(), first.topLeft() + QPoint(first.width(), first.height())));
    ASSERT_TRUE(waitFor([&] { return pinFrames() == std::vector<QRect>{first}; }, 10000))
        << describe(pinFrames()) << program.output().toStdString();
    EXPECT_TRUE(waitFor([&] { return !hasWindowAt(x, kMonitorA); }));

    // Around the first pin: the second holds only the desktop.
    const QRect around(820, 220, 400, 320);
    openOverlay();
    ASSERT_TRUE(dragPointer(around.topLeft(), around.topLeft() + QPoint(around.width(), around.height())));
    std::optional<QRect> second;
    ASSERT_TRUE(waitFor([&] { return (second = pinOfSize(around.size())).has_value(); }, 10000))
        << describe(pinFrames()) << program.output().toStdString();
    // Over the middle of the picture, clear of the pin's corners and controls.
    const QRect inside(second->x() + 20, second->y() + 70, around.width() - 40, around.height() - 90);
    EXPECT_TRUE(waitFor([&] {
        const QImage shown = x.screenPixels(inside);
        for (int yy = 0; yy < shown.height(); ++yy)
            for (int xx = 0; xx < shown.width(); ++xx) {
                const QRgb p = shown.pixel(xx, yy);
                if (std::abs(qRed(p) - qRed(desktop)) > 2 || std::abs(qGreen(p) - qGreen(desktop)) > 2 ||
                    std::abs(qBlue(p) - qBlue(desktop)) > 2)
                    return false;
            }
        return true;
    })) << "the pin shows something else than the desktop, "
        << QColor(desktop).name().toStdString();
    const QString folder = qEnvironmentVariable("TOLVA_BUILD_DIR") + QStringLiteral("/artefacts");
    QDir().mkpath(folder);
    x.screenPixels(kMonitorA).save(folder + QStringLiteral("/snip-flow-around-a-pin-") +
                                   qEnvironmentVariable("TOLVA_X11_WM") + QStringLiteral(".png"));
}

TEST_F(SnipFlowTest, TheSnipShortcutFreezesBothMonitorsAndEscapeClosesTheOverlay) {
    // A point of the pattern with every channel bright enough to see dimming.
    const QPoint probeA(700, 400), probeB(2000, 500);
    ASSERT_GT(qRed(testPattern(probeA.x(), probeA.y())) + qGreen(testPattern(probeA.x(), probeA.y())), 60);

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")}));
    ASSERT_TRUE(waitFor([&] { return hasWindowAt(x, kMonitorA) && hasWindowAt(x, kMonitorB); }, 10000))
        << program.output().toStdString();
    for (const QPoint p : {probeA, probeB}) {
        EXPECT_TRUE(waitFor([&] { return looksDimmed(x.screenPixels(QRect(p, QSize(1, 1))).pixel(0, 0),
                                                     testPattern(p.x(), p.y())); }))
            << p.x() << "," << p.y();
    }

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(waitFor([&] { return !hasWindowAt(x, kMonitorA) && !hasWindowAt(x, kMonitorB); }));
    EXPECT_TRUE(waitFor([&] { return x.screenPixels(QRect(probeA, QSize(1, 1))).pixel(0, 0) ==
                                     testPattern(probeA.x(), probeA.y()); }));

    // Pressed again, a fresh snip starts.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")}));
    EXPECT_TRUE(waitFor([&] { return hasWindowAt(x, kMonitorA); }, 10000));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(waitFor([&] { return !hasWindowAt(x, kMonitorA); }));
}

TEST_F(SnipFlowTest, EverySnipPaintsEachMonitorsOverlayWholeOnce) {
    // The first snip takes the windows made ahead, still resting; the next
    // one takes them back from parking. Qt's own update of a view shown in a
    // parked window must not paint it all once more after its first paint.
    const QString painted = QStringLiteral("Selection overlay painted whole.");
    const QString dismissed = QStringLiteral("Selection overlay dismissed.");
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Selection overlay windows made ahead: 2."), 10000))
        << program.output().toStdString();
    for (int snip = 1; snip <= 2; ++snip) {
        SCOPED_TRACE(snip);
        const int before = int(program.output().count(painted));
        openOverlay();
        ASSERT_TRUE(program.waitForOutput(QStringLiteral("Selection overlay holds the keyboard."), 10000));
        ASSERT_TRUE(waitFor([&] { return program.output().count(painted) >= before + 2; }))
            << program.output().toStdString();
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(waitFor([&] { return program.output().count(dismissed) == snip; }))
            << program.output().toStdString();
        EXPECT_EQ(program.output().count(painted), before + 2) << program.output().toStdString();
    }
}

TEST_F(SnipFlowTest, TwelveSnipsEachEndedAtOnceEachOpenTheirOverlay) {
    // Escape as soon as the overlay holds the keyboard, then the shortcut
    // again: every press counts, none is taken for a key still held.
    const QString grabbed = QStringLiteral("Selection overlay holds the keyboard.");
    for (int i = 1; i <= 12; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")}));
        ASSERT_TRUE(program.waitForOutput(grabbed, 10000) &&
                    waitFor([&] { return program.output().count(grabbed) == i; }, 10000))
            << program.output().toStdString();
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(waitFor(
            [&] { return program.output().count(QStringLiteral("Selection overlay dismissed.")) == i; },
            10000))
            << program.output().toStdString();
        ASSERT_TRUE(waitFor([&] { return !hasWindowAt(x, kMonitorA) && !hasWindowAt(x, kMonitorB); }));
    }
}

// One spinning thread of the test's own on every core, for as long as it
// lives.
class BusyMachine {
public:
    BusyMachine() {
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
            spinners_.emplace_back([](std::stop_token stop) {
                volatile unsigned long n = 0;
                while (!stop.stop_requested()) n = n + 1;
            });
    }

private:
    std::vector<std::jthread> spinners_;
};

TEST_F(SnipFlowTest, OnABusyMachineEveryPressFollowedAtOnceByEscapeOpensAndClosesItsOverlay) {
    // Escape typed right after the shortcut, before the overlay is up, is
    // the overlay's all the same: typed to the program in front instead, it
    // would leave the overlay up, and the next press would close it.
    const QString grabbed = QStringLiteral("Selection overlay holds the keyboard.");
    const QString dismissed = QStringLiteral("Selection overlay dismissed.");
    const BusyMachine busy;
    for (int i = 1; i <= 12; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")}));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(waitFor([&] { return program.output().count(dismissed) == i; }, 15000))
            << program.output().toStdString();
        EXPECT_EQ(program.output().count(grabbed), i);
        ASSERT_TRUE(waitFor([&] { return !hasWindowAt(x, kMonitorA) && !hasWindowAt(x, kMonitorB); }, 10000));
    }
    EXPECT_TRUE(pinFrames().empty()) << describe(pinFrames());
}

TEST_F(SnipFlowTest, TheSnipShortcutPressedWhileTheOverlayIsUpClosesIt) {
    openOverlay();
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Selection overlay holds the keyboard."), 10000))
        << program.output().toStdString();
    // The overlay holds the keyboard, so the press reaches it, not the
    // desktop: it still ends the snip, and opens no other.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")}));
    EXPECT_TRUE(waitFor([&] { return !hasWindowAt(x, kMonitorA) && !hasWindowAt(x, kMonitorB); }, 10000))
        << program.output().toStdString();
    EXPECT_EQ(program.output().count(QStringLiteral("Selection overlay holds the keyboard.")), 1);
    EXPECT_TRUE(pinFrames().empty()) << describe(pinFrames());

    // The live pin's shortcut over a snip's overlay ends that snip too.
    openOverlay();
    ASSERT_TRUE(waitFor(
        [&] { return program.output().count(QStringLiteral("Selection overlay holds the keyboard.")) == 2; },
        10000));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+s")}));
    EXPECT_TRUE(waitFor([&] { return !hasWindowAt(x, kMonitorA) && !hasWindowAt(x, kMonitorB); }, 10000))
        << program.output().toStdString();
}

// With the overlay's windows made ahead, the capture brings them to the
// screen and has it darkened right after reading it: the pin still holds
// the desktop's own pixels, not the darkened ones.
TEST_F(SnipFlowTest, ASnipDarkenedByItsCapturePinsTheUndarkenedPixels) {
    if (qEnvironmentVariable("TOLVA_X11_WM").contains(QStringLiteral("picom")))
        GTEST_SKIP() << "a compositing manager draws the overlay itself";
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Selection overlay windows made ahead: 2."), 10000))
        << program.output().toStdString();
    // The first takes the windows made ahead, the second those parked after
    // the first; one on each monitor.
    const QRect selections[] = {QRect(640, 180, 300, 260), QRect(1900, 420, 280, 200)};
    for (int snip = 1; snip <= 2; ++snip) {
        SCOPED_TRACE(snip);
        const QRect selection = selections[snip - 1];
        const QPoint probe = selection.center();
        // A drag logs the keyboard taken again: counted from here.
        const int held = int(program.output().count(QStringLiteral("Selection overlay holds the keyboard.")));
        openOverlay();
        EXPECT_TRUE(waitFor([&] {
            return program.output().count(
                       QStringLiteral("Snip overlay shown and darkened by the capture.")) == snip;
        })) << program.output().toStdString();
        EXPECT_TRUE(waitFor([&] {
            return looksDimmed(x.screenPixels(QRect(probe, QSize(1, 1))).pixel(0, 0),
                               testPattern(probe.x(), probe.y()));
        }));
        ASSERT_TRUE(waitFor(
            [&] {
                return program.output().count(QStringLiteral("Selection overlay holds the keyboard.")) > held;
            },
            10000))
            << program.output().toStdString();
        ASSERT_TRUE(dragPointer(selection.topLeft(),
                                selection.topLeft() + QPoint(selection.width(), selection.height())));
        ASSERT_TRUE(waitFor([&] { return pinOfSize(selection.size()).has_value(); }, 10000))
            << describe(pinFrames()) << program.output().toStdString();
        ASSERT_TRUE(waitFor([&] { return !hasWindowAt(x, kMonitorA) && !hasWindowAt(x, kMonitorB); }));
    }
    // The pattern goes; the pins show what it was.
    x.destroyWindow(pattern);
    x.setRootBackground(QColor(40, 40, 40));
    for (const QRect& selection : selections) {
        const std::optional<QRect> pin = pinOfSize(selection.size());
        ASSERT_TRUE(pin) << describe(pinFrames());
        EXPECT_TRUE(waitFor([&] { return pinShows(x, *pin, selection); })) << describe({*pin});
    }
}

// The crosshair is on the screen from the first frame the capture darkens,
// where the pointer is, and stays through the view's own first paint: no
// frame between them shows the darkened screen without it.
void SnipFlowTest::expectTheCrosshairWithTheDarkenedScreen() {
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Selection overlay windows made ahead: 2."), 10000))
        << program.output().toStdString();
    const QPoint pointer(800, 450);
    ASSERT_TRUE(
        xdotool({QStringLiteral("mousemove"), QString::number(pointer.x()), QString::number(pointer.y())}));
    // One row read in one request: a probe of the darkening far from the
    // crosshair, and the crosshair's column, low on the monitor, away from
    // the hint.
    const int row = 880, probeX = 300;
    const QRect strip(probeX, row, pointer.x() - probeX + 1, 1);
    const QRgb liveProbe = testPattern(probeX, row), liveCross = testPattern(pointer.x(), row);
    ASSERT_LT(std::min({qRed(liveCross), qGreen(liveCross), qBlue(liveCross)}), 200)
        << "the pattern is dark there";
    const auto lit = [](QRgb p) { return qRed(p) >= 220 && qGreen(p) >= 220 && qBlue(p) >= 220; };
    struct Sample {
        bool dimmed, crosshair;
    };
    std::vector<Sample> samples;
    std::atomic<int> after{-1};  // samples still to take once the overlay holds the keyboard
    std::atomic<bool> stop{false};
    std::thread sampler([&] {
        ForeignXClient reader;
        while (!stop && after != 0) {
            const QImage shown = reader.screenPixels(strip);
            if (shown.isNull()) continue;
            samples.push_back(
                {looksDimmed(shown.pixel(0, 0), liveProbe), lit(shown.pixel(strip.width() - 1, 0))});
            if (after > 0) --after;
        }
    });
    const int held = int(program.output().count(QStringLiteral("Selection overlay holds the keyboard.")));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")}));
    const bool heldNow = waitFor(
        [&] {
            return program.output().count(QStringLiteral("Selection overlay holds the keyboard.")) > held;
        },
        10000);
    // The view has painted by then; a few more looks after it.
    after = 40;
    const bool sampled = waitFor([&] { return after == 0; }, 10000);
    stop = true;
    sampler.join();
    ASSERT_TRUE(heldNow) << program.output().toStdString();
    ASSERT_TRUE(sampled);
    EXPECT_TRUE(program.output().contains(QStringLiteral("Snip overlay shown and darkened by the capture.")))
        << program.output().toStdString();
    // What the samples showed, in runs: "D" darkened, "+" with the crosshair.
    std::string runs;
    for (std::size_t i = 0; i < samples.size();) {
        std::size_t j = i;
        while (j < samples.size() && samples[j].dimmed == samples[i].dimmed &&
               samples[j].crosshair == samples[i].crosshair)
            ++j;
        runs += std::string(samples[i].dimmed ? "D" : "-") + (samples[i].crosshair ? "+" : "") + "x" +
                std::to_string(j - i) + " ";
        i = j;
    }
    SCOPED_TRACE(runs);
    const auto firstDimmed =
        std::find_if(samples.begin(), samples.end(), [](const Sample& s) { return s.dimmed; });
    ASSERT_NE(firstDimmed, samples.end());
    EXPECT_TRUE(firstDimmed->crosshair) << "darkened without the crosshair first";
    EXPECT_TRUE(
        std::all_of(firstDimmed, samples.end(), [](const Sample& s) { return s.dimmed && s.crosshair; }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(waitFor([&] { return !hasWindowAt(x, kMonitorA) && !hasWindowAt(x, kMonitorB); }, 10000));
}

TEST_F(SnipFlowTest, TheCrosshairComesWithTheDarkenedScreenAndStaysThroughThePaint) {
    if (qEnvironmentVariable("TOLVA_X11_WM").contains(QStringLiteral("picom")))
        GTEST_SKIP() << "a compositing manager draws the overlay itself";
    expectTheCrosshairWithTheDarkenedScreen();
}

// Where Qt scales by 2, the crosshair two pixels wide, as the view draws it.
TEST_F(SnipFlowAtScale2Test, TheCrosshairComesWithTheDarkenedScreenAndStaysThroughThePaint) {
    if (qEnvironmentVariable("TOLVA_X11_WM").contains(QStringLiteral("picom")))
        GTEST_SKIP() << "a compositing manager draws the overlay itself";
    expectTheCrosshairWithTheDarkenedScreen();
}

}  // namespace
}  // namespace tolva::test
