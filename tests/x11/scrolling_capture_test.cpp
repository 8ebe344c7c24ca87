// x11-layouts: side
//
// A scrolling screenshot of another program's list, end to end on a real X
// server: the region is the list's window, the user scrolls it with the wheel
// (xdotool) by less than a window each time and clicks the strip's buttons,
// and the stitched picture is the whole list, pixel for pixel, although the
// strip and one of our pins lie over the region while the frames are taken.
#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVariant>

#include "capture/screen_capture_service.h"
#include "capture/scrolling_capture_controller.h"
#include "capture/scrolling_capture_panel.h"
#include "common/floating_snip_panel.h"
#include "core/snip_geometry.h"
#include "platform/qt_display_list.h"
#include "platform/qt_scheduler.h"
#include "platform/x11/x11_screen_grabber.h"
#include "platform/x11/x11_window_system.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "x11/support/foreign_window.h"
#include "x11/support/scrolling_list_client.h"
#include "x11/support/xdotool.h"

namespace tolva {
namespace {

using test::args;
using test::xdotool;

constexpr int kContentHeight = 2600;
constexpr int kWheelStep = 60;
constexpr int kNotchesPerScroll = 12;  // 720 rows: less than the 860-row window

bool clickAt(QPoint p) { return xdotool(args({"mousemove", p.x(), p.y(), "click", 1})); }

// A stand-in for one of our pins: a pin window filled with magenta.
class MagentaContent : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::magenta); }
};

long differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    long bad = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) bad += (a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff);
    return bad;
}

TEST(ScrollingCaptureX11Test, StitchesAScrolledForeignListIntoTheWholeList) {
    // The list fills most of display A's height, so the strip, which finds
    // no room above or below, is held inside the region.
    auto list = test::ScrollingListClient::spawn(QRect(300, 20, 360, 860), kContentHeight, kWheelStep);
    ASSERT_TRUE(list);
    const QRect viewport = list->viewportOnScreen();
    ASSERT_EQ(viewport.size(), QSize(360, 860));
    ASSERT_TRUE(test::waitUntil([&] { return test::activeWindow() == list->window(); }, 3000));

    auto grabber = std::make_shared<X11ScreenGrabber>();
    QtDisplayList displays;
    ScreenCaptureService capture(grabber, displays, [] { return false; });
    X11WindowSystem windowSystem;
    FocusRestorer focus(windowSystem);
    QtScheduler scheduler;
    HUD hud(scheduler, [&] { return windowSystem.compositorRunning(); });
    ScrollingCaptureController controller(capture, displays, focus, windowSystem, scheduler, hud);
    std::optional<QImage> stitched;
    int stitchedFrames = 0;
    std::vector<QString> errors;
    controller.onFinish = [&](const QImage& image, const Rect&, const DisplayGeometry&, int frames) {
        stitched = image;
        stitchedFrames = frames;
    };
    controller.onError = [&](const QString& text) { errors.push_back(text); };

    // One of our pins over the lower right part of the list.
    const ScreenSpace space = ScreenSpace::current();
    FloatingSnipPanel pin(space.toModel(QRect(viewport.x() + 200, viewport.y() + 300, 200, 160)));
    pin.setContentView(new MagentaContent);
    pin.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pin));

    // The first frame, as the snip flow hands it over.
    const Rect selection = space.toModel(viewport);
    std::optional<CaptureResult<std::vector<DisplaySnapshot>>> first;
    QObject receiver;
    capture.captureDisplays(&receiver, [&](auto r) { first.emplace(std::move(r)); });
    ASSERT_TRUE(test::waitUntil([&] { return first.has_value(); }, 10000));
    ASSERT_TRUE(*first);
    const DisplaySnapshot* onA = nullptr;
    for (const DisplaySnapshot& s : first->value())
        if (s.display.frame.contains(selection.mid())) onA = &s;
    ASSERT_NE(onA, nullptr);
    const std::optional<QImage> firstFrame = SnipGeometry::crop(onA->image, selection, onA->display);
    ASSERT_TRUE(firstFrame);
    controller.begin(*firstFrame, selection, onA->display);
    EXPECT_EQ(controller.targetApplication().value_or(RunningApplication{}).window, list->window());

    ScrollingCapturePanel* strip = controller.panel();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(strip));
    ASSERT_TRUE(strip->geometry().intersects(viewport)) << "the strip should lie over the region";

    const auto addFrame = [&] {
        const std::size_t before = controller.frames().size();
        const QPushButton* add = strip->addButton();
        ASSERT_TRUE(clickAt(add->mapToGlobal(add->rect().center())));
        ASSERT_TRUE(test::waitUntil(
            [&] { return controller.frames().size() == before + 1 && !controller.isCapturing(); }, 10000));
    };
    const QPoint wheelAt = viewport.topLeft() + QPoint(40, 120);
    int expected = 0;
    while (expected < kContentHeight - viewport.height()) {
        ASSERT_TRUE(xdotool(args({"mousemove", wheelAt.x(), wheelAt.y(), "click", "--repeat",
                                  kNotchesPerScroll, "--delay", 5, 5})));
        expected = std::min(expected + kWheelStep * kNotchesPerScroll, kContentHeight - viewport.height());
        ASSERT_TRUE(list->waitForOffset(expected)) << "list at " << list->offset();
        addFrame();
        // Once, a second frame without scrolling in between.
        if (controller.frames().size() == 2) addFrame();
    }
    EXPECT_TRUE(errors.empty());
    // At 0, 720, 1440 and 1740 (the end), and 720 a second time.
    EXPECT_EQ(controller.frames().size(), 5u);

    const QPushButton* finish = strip->finishButton();
    ASSERT_TRUE(clickAt(finish->mapToGlobal(finish->rect().center())));
    ASSERT_TRUE(test::waitUntil([&] { return stitched.has_value(); }, 10000));
    EXPECT_EQ(stitchedFrames, 4);  // the repeated frame adds nothing

    const QImage whole = test::scrollingListContent(viewport.width(), kContentHeight);
    ASSERT_EQ(stitched->size(), whole.size());
    EXPECT_EQ(differingPixels(stitched->convertToFormat(QImage::Format_RGB32), whole), 0);
}

}  // namespace
}  // namespace tolva
