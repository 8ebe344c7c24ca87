// x11-layouts: side
// x11-wms: openbox fluxbox i3 openbox-picom mutter xfwm4 kwin
// Window placement end to end with the real program: the placement shortcut
// held with xdotool, the pointer moved toward a zone, the shortcut released;
// a foreign window moves there, under openbox, fluxbox, i3, and mutter, xfwm4
// and KWin with their compositors. Holding with auto-repeat does not end the
// hold, a hold ended by a modifier while the letter still repeats types
// nothing into the window, Escape cancels with nothing moved, and Close
// Focused Pin and Close All Pins pressed while the wheel is held close pins. Keeps a screenshot of the
// wheel and its preview in build/test/artefacts.
#include <cstdlib>

#include <gtest/gtest.h>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>

#include "core/app_settings.h"
#include "core/placement_preferences.h"
#include "harness/test_environment.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/linux/ini_defaults_store.h"
#include "platform/qt_display_list.h"
#include "support/settings_store.h"
#include "x11/support/foreign_window.h"
#include "x11/support/foreign_x_client.h"
#include "x11/support/screenshot_artefacts.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/window_frames.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

class PlacementFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Close All Pins on Ctrl+Alt+Q: a key that joins the held Ctrl+Alt+X
        // without a modifier of its own.
        seedSettings([](AppSettings& s) {
            KeyCombo closeAll = *s.combo(HotkeyAction::closePin);
            closeAll.keyCode = 12;  // Q
            s.setCombo(closeAll, HotkeyAction::closeAllPins);
        });
        useDesktopKeyRepeat();
        ASSERT_TRUE(program.startAndWaitUntilStarted()) << program.output().toStdString();
        window = ForeignWindow::spawn(QStringLiteral("Placed by the wheel"), QRect(250, 200, 400, 300));
        ASSERT_TRUE(window);
        primary = displays.displays().front();
    }
    void TearDown() override { xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+x")}); }

    std::optional<Rect> frame() { return managedFrame(window->window(), displays); }
    bool frameIs(const Rect& r) {
        const auto f = frame();
        return f && framesWithin(*f, r, 1);
    }
    int count(const QString& line) { return program.output().count(line); }
    bool frameExtentsPublished() {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), QString::number(window->window()), QStringLiteral("_NET_FRAME_EXTENTS")});
        xprop.waitForFinished(5000);
        return xprop.readAllStandardOutput().contains("_NET_FRAME_EXTENTS(CARDINAL) =");
    }
    // Focuses the window, puts the pointer in the middle of the primary
    // display and holds the placement shortcut until the wheel is up.
    void focusWindow() {
        ASSERT_TRUE(activateWithXdotool(window->window()));
        // Active, and framed by the window manager: listed with its title
        // bar, or with the extents of its frame published (KWin without a
        // decoration theme draws none).
        ASSERT_TRUE(waitUntil([&] {
            const auto f = frame();
            return activeWindow() == window->window() && f && (f->height() > 300 || frameExtentsPublished());
        }));
    }
    void holdShortcut() {
        focusWindow();
        ASSERT_TRUE(xdotool(args({"mousemove", 800, 450})));
        const int shown = count(QStringLiteral("Placement wheel shown"));
        ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+x")}));
        ASSERT_TRUE(program.waitForOutput(QStringLiteral("Placement wheel shown"), 5000));
        ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("Placement wheel shown")) > shown; }))
            << program.output().toStdString();
    }

    TarnwickProcess program;
    std::unique_ptr<ForeignWindow> window;
    QtDisplayList displays;
    DisplayGeometry primary;
};

TEST_F(PlacementFlowTest, ReleasingTheShortcutMovesTheFocusedWindowIntoTheZoneUnderThePointersDirection) {
    holdShortcut();
    // 300 pixels to the right: the right half.
    ASSERT_TRUE(xdotool(args({"mousemove", 1000, 450})));
    ASSERT_TRUE(xdotool(args({"mousemove", 1100, 450})));
    photographDesktop(QStringLiteral("placement-wheel.png"));
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+x")}));
    const Rect right = PlacementPreferences().zone(PlacementSlot::right)->rect.frame(primary.visibleFrame);
    EXPECT_TRUE(waitUntil([&] { return frameIs(right); }, 5000)) << program.output().toStdString();
    EXPECT_TRUE(program.waitForOutput(QStringLiteral("Placement wheel closed")));
    // The window's program has the focus again.
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == window->window(); }));
}

TEST_F(PlacementFlowTest, ATwoSecondHoldWithAutoRepeatKeepsTheWheelUp) {
    holdShortcut();
    ASSERT_TRUE(xdotool(args({"mousemove", 800, 600})));  // down: the bottom half
    const auto before = frame();
    ASSERT_TRUE(before);
    EXPECT_FALSE(program.waitForOutput(QStringLiteral("Placement wheel closed"), 2000))
        << "the repeating key must not end the hold";
    EXPECT_TRUE(frameIs(*before));
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+x")}));
    const Rect bottom = PlacementPreferences().zone(PlacementSlot::bottom)->rect.frame(primary.visibleFrame);
    EXPECT_TRUE(waitUntil([&] { return frameIs(bottom); }, 5000)) << program.output().toStdString();
}

TEST_F(PlacementFlowTest, AHoldEndedByAModifierWhileTheLetterRepeatsTypesNothingIntoTheWindow) {
    holdShortcut();
    // Ctrl and Alt went to the window before X opened the wheel.
    ASSERT_TRUE(waitUntil([&] { return window->keyPresses() >= 2; }));
    const int before = window->keyPresses();
    ASSERT_TRUE(xdotool(args({"mousemove", 1000, 450})));
    ASSERT_TRUE(xdotool(args({"mousemove", 1100, 450})));
    // Alt goes up first; X stays down, repeating every 33 ms after 200 ms.
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("alt")}));
    const Rect right = PlacementPreferences().zone(PlacementSlot::right)->rect.frame(primary.visibleFrame);
    EXPECT_TRUE(waitUntil([&] { return frameIs(right); }, 5000)) << program.output().toStdString();
    EXPECT_FALSE(waitUntil([&] { return window->keyPresses() > before; }, 1200))
        << "the repeating X reached the window\n" << program.output().toStdString();
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("x")}));
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")}));
    // Released, the keyboard is the window's again.
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == window->window(); }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("y")}));
    EXPECT_TRUE(waitUntil([&] { return window->keyPresses() == before + 1; }));
}

TEST_F(PlacementFlowTest, TheDesktopAndTheWindowBeingPlacedStayInSightUnderTheWheel) {
    focusWindow();
    ForeignXClient x;
    ASSERT_TRUE(x.ok());
    // Corners of the display, and the window's own content, away from the
    // wheel (at the pointer), the hint (at the bottom's middle) and the
    // middle of the display, where an alert of the program's start may stand
    // (xfwm4 keeps Ctrl+Alt+D for itself, so one shortcut is not registered).
    const std::vector<QPoint> probes{{10, 10}, {10, 880}, {1590, 10}, {300, 300}, {300, 470}};
    // A compositing manager shows a new window in its own time (mutter zooms
    // it in): the picture before the wheel is the one with the window on it.
    ASSERT_TRUE(waitUntil([&] {
        return x.screenPixels(QRect(probes[3], QSize(1, 1))).pixel(0, 0) == qRgb(0x33, 0x66, 0x99) &&
               x.screenPixels(QRect(probes[4], QSize(1, 1))).pixel(0, 0) == qRgb(0x33, 0x66, 0x99);
    })) << "the window is not on the screen";
    std::vector<QRgb> before;
    for (const QPoint& p : probes) before.push_back(x.screenPixels(QRect(p, QSize(1, 1))).pixel(0, 0));
    // Where the wheel comes up (the pointer goes to 800,450).
    const QRect wheel(770, 420, 60, 60);
    const QImage noWheel = x.screenPixels(wheel);
    holdShortcut();
    ASSERT_TRUE(waitUntil([&] { return x.screenPixels(wheel) != noWheel; })) << "no wheel on the screen";
    std::string changed;
    const auto unchanged = [&] {
        changed.clear();
        for (std::size_t i = 0; i < probes.size(); ++i) {
            const QRgb now = x.screenPixels(QRect(probes[i], QSize(1, 1))).pixel(0, 0);
            if (std::abs(qRed(now) - qRed(before[i])) > 2 || std::abs(qGreen(now) - qGreen(before[i])) > 2 ||
                std::abs(qBlue(now) - qBlue(before[i])) > 2)
                changed += QStringLiteral("(%1,%2) was %3 is %4; ")
                               .arg(probes[i].x())
                               .arg(probes[i].y())
                               .arg(before[i], 6, 16)
                               .arg(now, 6, 16)
                               .toStdString();
        }
        return changed.empty();
    };
    // The wheel is on the screen, and so is everything its windows show.
    EXPECT_TRUE(unchanged()) << "the screen under the wheel is not the desktop it covers: " << changed;
    photographDesktop(QStringLiteral("placement-wheel-over-the-desktop-") + qEnvironmentVariable("TOLVA_X11_WM") +
                      QStringLiteral(".png"));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(program.waitForOutput(QStringLiteral("Placement wheel closed"), 5000));
}

TEST_F(PlacementFlowTest, EscapeCancelsWithNothingMoved) {
    focusWindow();
    const Rect before = *frame();
    holdShortcut();
    ASSERT_TRUE(xdotool(args({"mousemove", 1100, 450})));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(program.waitForOutput(QStringLiteral("Placement wheel closed"), 5000));
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+x")}));
    EXPECT_FALSE(program.output().contains(QStringLiteral("Applied Mouse placement")));
    EXPECT_TRUE(frameIs(before));
}

TEST_F(PlacementFlowTest, ClosePinAndCloseAllPinsPressedWhileTheWheelIsHeldClosePins) {
    QImage image(QSize(240, 160), QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    const QString file = QDir(sandboxRoot()).filePath(QStringLiteral("wheel-pin.png"));
    ASSERT_TRUE(image.save(file));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(TarnwickProcess::runOnce({file}), 0);
        ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("Presented pin at")) == i; }, 10000))
            << program.output().toStdString();
    }

    // W, then Q, join the held Ctrl+Alt+X: the keys make Ctrl+Alt+W (Close
    // Focused Pin) and Ctrl+Alt+Q (Close All Pins, as seeded).
    holdShortcut();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("w")}));
    EXPECT_TRUE(waitUntil([&] { return count(QStringLiteral("Closed pin")) == 1; }, 5000))
        << program.output().toStdString();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("q")}));
    EXPECT_TRUE(waitUntil([&] { return count(QStringLiteral("Closed pin")) == 3; }, 5000))
        << program.output().toStdString();
    EXPECT_EQ(count(QStringLiteral("Placement wheel closed")), 0) << "the wheel goes on over the pins";

    // The placement still ends as the user ends it.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(program.waitForOutput(QStringLiteral("Placement wheel closed"), 5000));
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+x")}));
}

}  // namespace
}  // namespace tolva::test
