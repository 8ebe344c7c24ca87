// x11-layouts: side
//
// The real program's command palette over a real xterm: it opens from its
// shortcut with the keyboard focus, typing filters the tiles, and Return runs
// the chosen action only after the xterm is the active window again (window
// placement then moves the xterm, which it can only do when the xterm is in
// front). Escape and a click into the xterm close it and leave the xterm
// active. Over the drawing and the placement wheel (windows outside the
// window manager's stacking) it shows above them, takes the typing, and
// Escape gives the keyboard back to what it opened over. Keeps photographs in
// build/test/artefacts/palette-over-*.png.
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>

#include "core/app_settings.h"
#include "core/placement_preferences.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/linux/ini_defaults_store.h"
#include "platform/qt_display_list.h"
#include "support/settings_store.h"
#include "x11/support/foreign_window.h"
#include "x11/support/foreign_x_client.h"
#include "x11/support/screenshot_artefacts.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/window_frames.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(15000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The visible window with exactly this title, or 0.
std::uint32_t visibleWindow(const QString& title) {
    return run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^" + title + "$"})
        .section('\n', 0, 0)
        .toUInt();
}

// The palette's frame with the pointer in the middle of display A.
const QRect kPaletteOnA(490, 56, 620, 560);

// How many pixels of two pictures of one area differ.
int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

bool isInk(QColor c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; }

class CommandPaletteX11Test : public testing::Test {
protected:
    void SetUp() override {
        FakeScheduler clock;
        IniDefaultsStore defaults;
        SettingsStore store(defaults, clock);
        AppSettings settings = store.settings();
        settings.hasCompletedOnboarding = true;
        store.setSettings(settings);
        store.write();

        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitForOutput(QStringLiteral("Started Tarnwick"), 10000))
            << program.output().toStdString();
        xterm.start(QStringLiteral("xterm"),
                    {"-title", "Palette target", "-geometry", "60x20+40+300", "-e", "sleep", "600"});
        ASSERT_TRUE(xterm.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] { return (terminal = visibleWindow("Palette target")) != 0; }, 10000));
        ASSERT_TRUE(activateWithXdotool(terminal));
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == terminal; }));
    }
    void TearDown() override {
        xterm.kill();
        xterm.waitForFinished(2000);
        program.terminate(2000);
    }

    // Presses the palette's shortcut over the xterm; the palette's window
    // once it is the active one.
    std::uint32_t openPalette() {
        if (!xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+l")})) return 0;
        std::uint32_t palette = 0;
        if (!waitUntil([&] { return (palette = visibleWindow("Tarnwick Actions")) != 0; })) return 0;
        if (!waitUntil([&] { return activeWindow() == palette; })) return 0;
        return palette;
    }
    bool paletteGone() {
        return waitUntil([&] { return visibleWindow("Tarnwick Actions") == 0; });
    }

    // Presses the palette's shortcut over one of our overlays, whose picture
    // of the palette's area is `under`: true once the palette's own pixels
    // cover most of that area on the screen, and typing a filter changes
    // them (the keys reach the palette).
    bool paletteShowsOver(const QImage& under, const QString& overlay) {
        const int area = kPaletteOnA.width() * kPaletteOnA.height();
        const int before = int(program.output().count(QStringLiteral("Command palette shown")));
        if (!xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+l")})) return false;
        if (!waitUntil(
                [&] { return program.output().count(QStringLiteral("Command palette shown")) > before; }))
            return false;
        QImage shown;
        const bool covers = waitUntil([&] {
            shown = screen.screenPixels(kPaletteOnA);
            return differingPixels(shown, under) > area / 2;
        });
        photographDesktop(QStringLiteral("palette-over-%1.png").arg(overlay));
        if (!covers) return false;
        const qsizetype filtered =
            program.output().count(QStringLiteral("Command palette shows 2 of 28 tiles"));
        if (!xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                      QStringLiteral("calendar")}))
            return false;
        if (!waitUntil([&] {
                return program.output().count(QStringLiteral("Command palette shows 2 of 28 tiles")) >
                       filtered;
            }))
            return false;
        // The tiles left out leave the screen.
        return waitUntil(
            [&] { return differingPixels(screen.screenPixels(kPaletteOnA), shown) > area / 20; });
    }

    TarnwickProcess program;
    ForeignXClient screen;
    QProcess xterm;
    std::uint32_t terminal = 0;
    QtDisplayList displays;
};

TEST_F(CommandPaletteX11Test, TypingFiltersAndReturnPlacesTheXtermOnceItIsActiveAgain) {
    // The pointer in the middle of display A (1600 × 900, left).
    ASSERT_TRUE(xdotool(args({"mousemove", 800, 450})));
    const std::uint32_t palette = openPalette();
    ASSERT_NE(palette, 0u) << program.output().toStdString();
    const QString geometry = run(QStringLiteral("xdotool"), {"getwindowgeometry", QString::number(palette)});
    EXPECT_TRUE(geometry.contains(QStringLiteral("Position: 490,56"))) << geometry.toStdString();
    EXPECT_TRUE(geometry.contains(QStringLiteral("Geometry: 620x560"))) << geometry.toStdString();

    ASSERT_TRUE(xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("place")}));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Command palette shows 1 of 28 tiles")))
        << program.output().toStdString();
    photographDesktop(QStringLiteral("palette-over-xterm.png"));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));

    // Placement captures the window of the program in front when it begins:
    // it finds the xterm only because the palette waited for it.
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Placement wheel shown"), 5000))
        << program.output().toStdString();
    EXPECT_TRUE(paletteGone());
    EXPECT_EQ(activeWindow(), terminal);
    ASSERT_TRUE(xdotool(args({"mousemove", 1000, 450})));
    ASSERT_TRUE(xdotool(args({"mousemove", 1100, 450})));
    ASSERT_TRUE(xdotool(args({"click", 1})));
    const DisplayGeometry primary = displays.displays().front();
    const Rect right = PlacementPreferences().zone(PlacementSlot::right)->rect.frame(primary.visibleFrame);
    // The xterm sizes itself in whole character cells: its corner lies at
    // the zone's, its size at most one cell short of the zone's.
    std::optional<Rect> placed;
    EXPECT_TRUE(waitUntil(
        [&] {
            placed = managedFrame(terminal, displays);
            return placed && std::abs(placed->minX() - right.minX()) <= 1 &&
                   std::abs(placed->maxY() - right.maxY()) <= 1 && placed->width() <= right.width() + 1 &&
                   placed->width() > right.width() - 20 && placed->height() > right.height() - 30;
        },
        5000))
        << program.output().toStdString();
    EXPECT_FALSE(program.output().contains(QStringLiteral("Window action ignored")));
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == terminal; }));
}

TEST_F(CommandPaletteX11Test, ATitleWordWinsOverACategoryWord) {
    // "calendar" is in the mini calendar's title and in the notepad's
    // category ("Notes & Calendar"), which comes first in the catalogue.
    ASSERT_TRUE(xdotool(args({"mousemove", 800, 450})));
    ASSERT_NE(openPalette(), 0u) << program.output().toStdString();
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                         QStringLiteral("calendar")}));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Command palette shows 2 of 28 tiles")))
        << program.output().toStdString();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    EXPECT_TRUE(waitUntil([&] { return visibleWindow("Mini Calendar") != 0; }, 5000))
        << program.output().toStdString();
    EXPECT_EQ(visibleWindow("Notes"), 0u);
}

TEST_F(CommandPaletteX11Test, EscapeClosesAndTheXtermIsActiveAgain) {
    ASSERT_TRUE(xdotool(args({"mousemove", 2200, 500})));  // display B
    const std::uint32_t palette = openPalette();
    ASSERT_NE(palette, 0u) << program.output().toStdString();
    const QString geometry = run(QStringLiteral("xdotool"), {"getwindowgeometry", QString::number(palette)});
    EXPECT_TRUE(geometry.contains(QStringLiteral("Position: %1,56").arg(1600 + (1280 - 620) / 2)))
        << geometry.toStdString();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(paletteGone());
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == terminal; }));

    // The shortcut again, twice: open, then closed with the focus back.
    ASSERT_NE(openPalette(), 0u);
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+l")}));
    EXPECT_TRUE(paletteGone());
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == terminal; }));
}

TEST_F(CommandPaletteX11Test, AClickIntoTheXtermClosesThePaletteAndLeavesTheXtermActive) {
    ASSERT_TRUE(xdotool(args({"mousemove", 800, 450})));
    ASSERT_NE(openPalette(), 0u) << program.output().toStdString();
    // The xterm's left part lies outside the palette (x < 490).
    ASSERT_TRUE(xdotool(args({"mousemove", 120, 400})));
    ASSERT_TRUE(xdotool(args({"click", 1})));
    EXPECT_TRUE(paletteGone());
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == terminal; }));
    EXPECT_FALSE(program.output().contains(QStringLiteral("Placement wheel shown")));
}

TEST_F(CommandPaletteX11Test, OverTheDrawingThePaletteShowsAndEscapeGivesTheKeyboardBackToTheDrawing) {
    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+d"})));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Screen drawing overlay shown")))
        << program.output().toStdString();
    // A stroke beside the palette's place, for the drawing's undo below.
    const QPoint onInk(250, 760);
    ASSERT_TRUE(dragPointer({100, 760}, {400, 760}, 8));
    ASSERT_TRUE(
        waitUntil([&] { return isInk(screen.screenPixels(QRect(onInk, QSize(1, 1))).pixelColor(0, 0)); }));
    ASSERT_TRUE(xdotool(args({"mousemove", 800, 450})));
    const QImage drawing = screen.screenPixels(kPaletteOnA);

    EXPECT_TRUE(paletteShowsOver(drawing, QStringLiteral("drawing"))) << program.output().toStdString();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(paletteGone());
    // The drawing has the keyboard again: its undo takes the stroke back,
    // Escape ends it.
    ASSERT_TRUE(xdotool(args({"key", "ctrl+z"})));
    EXPECT_TRUE(waitUntil([&] {
        return !isInk(screen.screenPixels(QRect(onInk, QSize(1, 1))).pixelColor(0, 0));
    })) << program.output().toStdString();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(program.waitForOutput(QStringLiteral("Screen drawing stopped"), 5000))
        << program.output().toStdString();
}

TEST_F(CommandPaletteX11Test, OverThePlacementWheelThePaletteShowsAndEscapeGivesTheKeyboardBackToTheWheel) {
    ASSERT_TRUE(xdotool(args({"mousemove", 800, 450})));
    ASSERT_NE(openPalette(), 0u) << program.output().toStdString();
    ASSERT_TRUE(xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("place")}));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Command palette shows 1 of 28 tiles")));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Placement wheel shown"), 5000))
        << program.output().toStdString();
    ASSERT_TRUE(paletteGone());
    QImage wheel;
    // Once the wheel's picture holds still.
    ASSERT_TRUE(waitUntil([&] {
        const QImage now = screen.screenPixels(kPaletteOnA);
        const bool still = now == wheel;
        wheel = now;
        return still;
    }));

    EXPECT_TRUE(paletteShowsOver(wheel, QStringLiteral("placement"))) << program.output().toStdString();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(paletteGone());
    EXPECT_FALSE(program.output().contains(QStringLiteral("Placement wheel closed")));
    // The wheel has the keyboard again: Escape closes it.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(program.waitForOutput(QStringLiteral("Placement wheel closed"), 5000))
        << program.output().toStdString();
}

}  // namespace
}  // namespace tolva::test
