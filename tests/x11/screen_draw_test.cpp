// x11-layouts: side
// x11-wms: openbox fluxbox openbox-picom kwin i3
//
// Screen drawing in the real program on two monitors, driven as a user
// drives it: the drawing shortcut, strokes dragged with the real pointer on
// both displays, click-through (a click then reaches the foreign window under
// the ink), the drawing screenshot, and the drawing kept across SIGTERM and a
// new start.
#include <optional>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUuid>

#include "core/annotation_document.h"
#include "core/app_settings.h"
#include "harness/test_environment.h"
#include "platform/linux/ini_defaults_store.h"
#include "platform/x11/x11_window_system.h"
#include "support/settings_store.h"
#include "x11/support/foreign_window.h"
#include "x11/support/foreign_x_client.h"
#include "x11/support/program_windows.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

// The "side" layout: A is 1600 × 900 at (0, 0), B is 1280 × 1024 at (1600, 0).
constexpr QRect kForeignArea(100, 500, 600, 300);
const QColor kForeignColor(40, 160, 90);

QString drawingPath() {
    return QDir(qEnvironmentVariable("XDG_DATA_HOME"))
        .filePath(QStringLiteral("com.brellin.tarnwick/screen-drawing.json"));
}

std::optional<AnnotationDocument> storedDrawing() {
    QFile f(drawingPath());
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return decodeAnnotationDocument(f.readAll());
}

bool isInk(QColor c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; }

// Whether the foreign window reported a button press since the last call.
bool foreignWasClicked(ForeignXClient& client) {
    bool clicked = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(client.connection())) {
        if ((e->response_type & 0x7f) == XCB_BUTTON_PRESS) clicked = true;
        std::free(e);
    }
    return clicked;
}

TEST(ScreenDrawEndToEnd, DrawsOnBothDisplaysPassesClicksThroughSavesAndKeepsTheInk) {
    const QString shots =
        sandboxRoot() + QStringLiteral("/drawing-shots-") + QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_TRUE(QDir().mkpath(shots));
    seedSettings([&](AppSettings& s) { s.screenDraw.screenshotDirectoryPath = shots; });
    QFile::remove(drawingPath());

    ForeignXClient foreign;
    ASSERT_TRUE(foreign.ok());
    foreign.setRootBackground(QColor(50, 100, 150));
    // The desktop where the toolbar will stand, as the screen shows it (a
    // compositing manager without a wallpaper paints its own colour).
    const QPoint underToolbar(800, 35);
    QColor desktop;
    ASSERT_TRUE(waitFor([&] {
        desktop = foreign.screenPixels(QRect(underToolbar, QSize(1, 1))).pixelColor(0, 0);
        return desktop == foreign.screenPixels(QRect(1500, 800, 1, 1)).pixelColor(0, 0);
    }));
    const xcb_window_t below = foreign.showCover(kForeignArea, kForeignColor);
    const std::uint32_t mask = XCB_EVENT_MASK_BUTTON_PRESS;
    xcb_change_window_attributes(foreign.connection(), below, XCB_CW_EVENT_MASK, &mask);
    foreign.sync();

    TarnwickProcess app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Started Tarnwick")));
    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+d"})));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Screen drawing started: 2880x1024")));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Screen drawing overlay shown")));

    // One stroke on each display, one of them across the foreign window.
    ASSERT_TRUE(dragPointer({200, 600}, {600, 600}, 8));
    ASSERT_TRUE(dragPointer({1900, 400}, {2300, 400}, 8));
    ASSERT_TRUE(waitFor([] {
        const auto d = storedDrawing();
        return d && d->strokes.size() == 2;
    }));
    foreign.sync();
    ASSERT_TRUE(waitFor([&] {
        const QImage left = foreign.screenPixels(QRect(400, 600, 1, 1));
        const QImage right = foreign.screenPixels(QRect(2100, 400, 1, 1));
        return isInk(left.pixelColor(0, 0)) && isInk(right.pixelColor(0, 0));
    }));

    // Click-through: the click lands on the foreign window, the ink stays.
    foreignWasClicked(foreign);
    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+p"})));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Screen drawing click-through on")));
    xdotool(args({"mousemove", 300, 700}));
    xdotool(args({"click", 1}));
    EXPECT_TRUE(waitFor([&] { return foreignWasClicked(foreign); }));
    EXPECT_TRUE(isInk(foreign.screenPixels(QRect(400, 600, 1, 1)).pixelColor(0, 0)));
    EXPECT_EQ(storedDrawing()->strokes.size(), 2);  // the click drew nothing

    // Back to drawing; the screenshot holds the screens and the ink, not the
    // toolbar (at the top centre of display A).
    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+p"})));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Screen drawing click-through off")));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Screen drawing overlay shown")));
    ASSERT_TRUE(xdotool(args({"key", "ctrl+s"})));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Saved a drawing screenshot")));
    // The toast that tells of the saving (there for 4 s) leaves the toolbar's
    // swatches in sight.
    const QString toast = visibleWindow(QStringLiteral("Tarnwick"));
    const QString toolbar = visibleWindow(QStringLiteral("Screen drawing controls"));
    ASSERT_FALSE(toast.isEmpty());
    ASSERT_FALSE(toolbar.isEmpty());
    EXPECT_FALSE(windowGeometry(toast).intersects(windowGeometry(toolbar)))
        << "toast " << windowGeometry(toast).x() << "," << windowGeometry(toast).y() << " toolbar "
        << windowGeometry(toolbar).x() << "," << windowGeometry(toolbar).y() << "+"
        << windowGeometry(toolbar).height();
    const QStringList files = QDir(shots).entryList({QStringLiteral("Tarnwick Drawing *.png")});
    ASSERT_EQ(files.size(), 1);
    QImage shot(QDir(shots).filePath(files.front()));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(2880 * 2, 1024 * 2));
    EXPECT_TRUE(isInk(shot.pixelColor(400 * 2, 600 * 2)));
    EXPECT_TRUE(isInk(shot.pixelColor(2100 * 2, 400 * 2)));
    EXPECT_EQ(shot.pixelColor(300 * 2, 700 * 2), kForeignColor);
    EXPECT_EQ(shot.pixelColor(underToolbar.x() * 2, underToolbar.y() * 2),
              desktop);  // where the toolbar stands

    // The session ends the program; the next start shows the same ink.
    ASSERT_TRUE(app.terminate(5000));
    TarnwickProcess again;
    ASSERT_TRUE(again.start());
    ASSERT_TRUE(again.waitForOutput(QStringLiteral("Started Tarnwick")));
    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+d"})));
    ASSERT_TRUE(again.waitForOutput(QStringLiteral("Screen drawing overlay shown")));
    EXPECT_TRUE(waitFor([&] {
        return isInk(foreign.screenPixels(QRect(400, 600, 1, 1)).pixelColor(0, 0)) &&
               isInk(foreign.screenPixels(QRect(2100, 400, 1, 1)).pixelColor(0, 0));
    }));
    ASSERT_TRUE(xdotool(args({"key", "Escape"})));
    ASSERT_TRUE(again.waitForOutput(QStringLiteral("Screen drawing stopped")));
    EXPECT_TRUE(again.terminate(5000));
}

// A pin stays in sight under the ink, as every window does: with a
// compositor it shows through the overlay, without one the frozen desktop
// under the ink keeps it, when drawing starts and again when drawing comes
// back from click-through. Ink drawn across it covers it.
TEST(ScreenDrawEndToEnd, APinStaysInSightUnderTheInk) {
    seedSettings();
    QFile::remove(drawingPath());
    const QColor pinColor(30, 120, 200);  // startWithAPinnedPicture()'s
    ForeignXClient foreign;
    ASSERT_TRUE(foreign.ok());
    foreign.setRootBackground(QColor(50, 100, 150));
    TarnwickProcess app;
    ASSERT_TRUE(startWithAPinnedPicture(app, QSize(300, 200), QStringLiteral("drawing-pin.png")))
        << app.output().toStdString();
    std::uint32_t pin = 0;
    ASSERT_TRUE(waitFor([&] { return (pin = visibleWindow(QStringLiteral("Pin [0-9]+")).toUInt()) != 0; }));
    const auto shows = [&](QPoint at, QColor color) {
        return foreign.screenPixels(QRect(at, QSize(1, 1))).pixelColor(0, 0) == color;
    };
    QRect placed;
    ASSERT_TRUE(waitFor([&] {
        placed = foreign.placedOnRoot(pin);
        return placed.isValid() && shows(placed.center(), pinColor);
    }));
    const QPoint inside = placed.center() + QPoint(0, 40);
    const auto strokeAcross = [&](int y) {
        return dragPointer({placed.left() + 30, y}, {placed.right() - 30, y}, 8);
    };
    const auto inkAt = [&](int y) {
        return isInk(foreign.screenPixels(QRect(placed.center().x(), y, 1, 1)).pixelColor(0, 0));
    };
    // The pointer away from the pin, which shows its controls under it.
    ASSERT_TRUE(xdotool(args({"mousemove", 200, 850})));

    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+d"})));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Screen drawing overlay shown")));
    // Once the ink shows, the overlay has painted what lies under it.
    ASSERT_TRUE(strokeAcross(placed.top() + 30));
    ASSERT_TRUE(waitFor([&] { return inkAt(placed.top() + 30); }));
    EXPECT_TRUE(shows(inside, pinColor)) << "the pin vanished under the drawing";

    ASSERT_TRUE(xdotool(args({"mousemove", 200, 850})));
    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+p"})));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Screen drawing click-through on")));
    EXPECT_TRUE(waitFor([&] { return shows(inside, pinColor); }));
    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+p"})));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Screen drawing click-through off")));
    if (!X11WindowSystem().compositorRunning()) {
        ASSERT_TRUE(app.waitForOutput(QStringLiteral("Screen drawing overlay covers the displays again")));
    }
    ASSERT_TRUE(strokeAcross(placed.top() + 60));
    ASSERT_TRUE(waitFor([&] { return inkAt(placed.top() + 60); }));
    EXPECT_TRUE(shows(inside, pinColor)) << "the pin vanished when drawing came back";
    EXPECT_TRUE(inkAt(placed.top() + 30));

    ASSERT_TRUE(xdotool(args({"key", "Escape"})));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Screen drawing stopped")));
    EXPECT_TRUE(app.terminate(5000));
}

// Without a compositor (openbox here) click-through cuts the overlay to the
// ink: a window beneath that changes shows the change at once beside the
// ink, while drawing is still on; a click there gives it the focus; back in
// drawing the overlay is frozen on the desktop as it is now.
TEST(ScreenDrawEndToEnd, ClickThroughShowsTheLiveDesktopBesideTheInk) {
    if (X11WindowSystem().compositorRunning())
        GTEST_SKIP() << "click-through cuts the overlay only without a compositor";
    QFile::remove(drawingPath());
    const QColor changed(210, 180, 40);
    ForeignXClient foreign;
    ASSERT_TRUE(foreign.ok());
    foreign.setRootBackground(QColor(50, 100, 150));
    const xcb_window_t below = foreign.showManagedWindow(kForeignArea, kForeignColor);
    const auto shows = [&](QPoint at, QColor color) {
        return foreign.screenPixels(QRect(at, QSize(1, 1))).pixelColor(0, 0) == color;
    };
    // The window manager places the window where it likes: the stroke runs
    // across its upper half, `beside` lies in its lower half.
    QRect placed;
    ASSERT_TRUE(waitFor([&] {
        placed = foreign.placedOnRoot(below);
        return placed.isValid() && shows(placed.center(), kForeignColor);
    }));
    const QPoint strokeFrom(placed.left() + 40, placed.top() + 60);
    const QPoint strokeTo(placed.right() - 40, placed.top() + 60);
    const QPoint onInk(placed.center().x(), placed.top() + 60);
    const QPoint beside(placed.center().x(), placed.bottom() - 40);

    TarnwickProcess app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Started Tarnwick")));
    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+d"})));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Screen drawing overlay shown")));
    ASSERT_TRUE(dragPointer(strokeFrom, strokeTo, 8));
    ASSERT_TRUE(
        waitFor([&] { return isInk(foreign.screenPixels(QRect(onInk, QSize(1, 1))).pixelColor(0, 0)); }));

    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+p"})));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Screen drawing click-through on")));
    foreign.setWindowColor(below, changed);
    EXPECT_TRUE(waitFor([&] { return shows(beside, changed); }));
    EXPECT_TRUE(isInk(foreign.screenPixels(QRect(onInk, QSize(1, 1))).pixelColor(0, 0)));
    xdotool(args({"mousemove", beside.x(), beside.y()}));
    xdotool(args({"click", 1}));
    EXPECT_TRUE(waitFor([&] { return activeWindow() == below; }));

    // Drawing again: the frozen desktop is the one of this moment.
    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+p"})));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Screen drawing click-through off")));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Screen drawing overlay covers the displays again")));
    EXPECT_TRUE(waitFor([&] {
        return shows(beside, changed) &&
               isInk(foreign.screenPixels(QRect(onInk, QSize(1, 1))).pixelColor(0, 0));
    }));
    ASSERT_TRUE(dragPointer(strokeFrom + QPoint(0, 40), strokeTo + QPoint(0, 40), 8));
    EXPECT_TRUE(waitFor([] {
        const auto d = storedDrawing();
        return d && d->strokes.size() == 2;
    }));
    ASSERT_TRUE(xdotool(args({"key", "Escape"})));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Screen drawing stopped")));
    EXPECT_TRUE(app.terminate(5000));
}

}  // namespace
}  // namespace tolva::test
