// x11-layouts: side
//
// Live pins on a real X server with Composite, fed by the real capture
// service: a region pin lying over its own source shows what the program
// under it draws now and never itself, a window pin shows its window even
// while another window covers it, and a pin whose window goes away reports
// the retry and then pauses itself.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QDir>
#include <QGuiApplication>
#include <QTest>

#include "capture/screen_capture_service.h"
#include "common/floating_snip_panel.h"
#include "harness/test_environment.h"
#include "pins/float_controller.h"
#include "pins/floating_pin.h"
#include "platform/screen_space.h"
#include "platform/x11/x11_screen_grabber.h"
#include "x11/support/foreign_x_client.h"
#include "x11/support/x11_pin_services.h"

namespace tolva {
namespace {

// Frame k of the animated program: the test pattern shifted by k.
std::function<QRgb(int, int)> frame(int k) {
    return [k](int x, int y) { return test::testPattern(x + 17 * k, y + 5 * k); };
}

// Pixels of `image` (at `area` on the desktop) that differ from `pattern`;
// -1 when the sizes differ.
int mismatches(const QImage& image, QRect area, const std::function<QRgb(int, int)>& pattern) {
    if (image.size() != area.size()) return -1;
    int bad = 0;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != (pattern(area.x() + x, area.y() + y) & 0xffffff)) ++bad;
    return bad;
}

QRgb centerPixel(const QImage& image) {
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2) & 0xffffff;
}

QImage solidImage(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

class LivePinsX11Test : public testing::Test, protected test::X11PinServices {
protected:
    LivePinsX11Test() : X11PinServices(QStringLiteral("live-pins-test.ini")) {}

    void SetUp() override {
        ASSERT_TRUE(client.ok());
        // The quickest interval the settings offer keeps the test short.
        AppSettings next = settings.settings();
        next.capture.livePinRefreshSeconds = 0.5;
        // Pins open where their picture was taken, over their source.
        next.floating.placeInTopRight = false;
        settings.setSettings(next);
        controller = std::make_unique<FloatController>(services(&capture));
    }

    // The display holding `area` (desktop pixels).
    DisplayGeometry displayFor(QRect area) {
        const Point center = ScreenSpace::current().toModel(QPointF(area.center()));
        for (const DisplayGeometry& d : displays.displays())
            if (d.frame.contains(center)) return d;
        return displays.displays().at(0);
    }

    FloatingPin* presentLive(const QImage& image, QRect area, const LivePinSource& source) {
        controller->present(image, ScreenSpace::current().toModel(area), displayFor(area), &source);
        auto* pin = dynamic_cast<FloatingPin*>(controller->floatingPins().back());
        if (pin && !QTest::qWaitForWindowExposed(pin->panel())) return nullptr;
        return pin;
    }

    // A managed window of the other client, once the window manager has
    // mapped it; its place on the desktop.
    QRect managedWindow(QColor color, xcb_window_t* window) {
        *window = client.showManagedWindow(QRect(300, 200, 400, 300), color);
        QRect where;
        test::waitFor([&] {
            where = rootGeometry(*window);
            return viewable(*window) && !where.isEmpty();
        });
        return where;
    }

    bool viewable(xcb_window_t w) {
        auto* a = xcb_get_window_attributes_reply(client.connection(), xcb_get_window_attributes(client.connection(), w),
                                                  nullptr);
        const bool v = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return v;
    }

    QRect rootGeometry(xcb_window_t w) {
        xcb_connection_t* c = client.connection();
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, client.root(), 0, 0), nullptr);
        QRect r;
        if (g && t) r = QRect(t->dst_x, t->dst_y, g->width, g->height);
        std::free(g);
        std::free(t);
        return r;
    }

    test::ForeignXClient client;
    ScreenCaptureService capture{std::make_shared<X11ScreenGrabber>(), displays, [] { return false; }};
    std::unique_ptr<FloatController> controller;
};

TEST_F(LivePinsX11Test, RegionPinOverItsSourceShowsTheProgramUnderItNeverItself) {
    const QRect area(300, 200, 320, 240);
    const xcb_window_t animated = client.showPattern(area, frame(0));
    // The pin starts from a grey picture: had a refresh read the pin itself,
    // that grey would come back for ever.
    FloatingPin* pin = presentLive(solidImage(area.size(), Qt::gray), area,
                                   LivePinSource::region(displayFor(area), ScreenSpace::current().toModel(area)));
    ASSERT_TRUE(pin);
    ASSERT_TRUE(pin->isLive());
    ASSERT_TRUE(test::waitFor([&] { return pin->panel()->geometry() == area; }))
        << "the pin does not lie over its source";

    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        client.repaintPattern(animated, area, frame(k));
        EXPECT_TRUE(test::waitFor([&] { return mismatches(pin->image(), area, frame(k)) == 0; }, 8000))
            << mismatches(pin->image(), area, frame(k)) << " pixels differ from the program's frame";
    }

    // And the screen shows that frame where the pin lies over its source:
    // the middle of the pin, clear of its rounded corners, controls and pill.
    const QRect inside(20, 70, 280, 150);
    int differing = -1;
    EXPECT_TRUE(test::waitFor(
        [&] {
            client.sync();
            const QPoint at = pin->panel()->geometry().topLeft();
            differing = mismatches(client.screenPixels(inside.translated(at)),
                                   inside.translated(area.topLeft()), frame(3));
            return differing == 0;
        },
        8000))
        << differing << " pixels on the screen differ from the program's frame";
}

TEST_F(LivePinsX11Test, WindowPinShowsItsWindowWhileAnotherCoversIt) {
    xcb_window_t source = 0;
    const QRect where = managedWindow(Qt::green, &source);
    ASSERT_FALSE(where.isEmpty());
    // Another program's window over the whole primary monitor.
    client.showCover(QRect(0, 0, 1600, 900), Qt::red);
    ASSERT_TRUE(test::waitFor([&] { return centerPixel(client.screenPixels(where)) == 0xff0000; }))
        << "the source window is not covered";

    FloatingPin* pin = presentLive(solidImage(where.size(), Qt::gray), where,
                                   LivePinSource::window(source, QStringLiteral("Covered"),
                                                         ScreenSpace::current().toModel(where)));
    ASSERT_TRUE(pin);
    EXPECT_TRUE(test::waitFor([&] { return centerPixel(pin->image()) == 0x00ff00; }, 8000))
        << std::hex << centerPixel(pin->image());

    // It keeps following the window's content while covered.
    client.setWindowColor(source, Qt::blue);
    EXPECT_TRUE(test::waitFor([&] { return centerPixel(pin->image()) == 0x0000ff; }, 8000))
        << std::hex << centerPixel(pin->image());
}

TEST_F(LivePinsX11Test, ClosedSourceWindowRetriesThenPauses) {
    xcb_window_t source = 0;
    const QRect where = managedWindow(Qt::green, &source);
    ASSERT_FALSE(where.isEmpty());
    FloatingPin* pin = presentLive(solidImage(where.size(), Qt::gray), where,
                                   LivePinSource::window(source, QStringLiteral("Going away"),
                                                         ScreenSpace::current().toModel(where)));
    ASSERT_TRUE(pin);
    ASSERT_TRUE(test::waitFor([&] { return centerPixel(pin->image()) == 0x00ff00; }, 8000));
    const QImage lastGood = pin->image();

    client.destroyWindow(source);
    EXPECT_TRUE(test::waitFor([&] { return pin->statusText() == QStringLiteral("Live update retrying…"); }, 8000))
        << pin->statusText().toStdString();
    EXPECT_FALSE(pin->isLivePaused()) << "paused on the first failure";
    EXPECT_TRUE(test::waitFor(
        [&] { return pin->isLivePaused() && pin->statusText() == QStringLiteral("Live source unavailable · paused"); },
        8000))
        << pin->statusText().toStdString();

    // The pin stays open with its last good frame.
    EXPECT_FALSE(pin->isClosed());
    EXPECT_EQ(controller->pins().size(), 1u);
    EXPECT_EQ(pin->image(), lastGood);
}

}  // namespace
}  // namespace tolva
