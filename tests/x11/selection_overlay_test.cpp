// x11-layouts: side stacked-below
// x11-wms: openbox openbox-picom mutter kwin
//
// The selection overlay on a real X server with two monitors: it covers both
// with the frozen images, holds the keyboard while it is up, turns a real
// drag (xdotool) into a pixel-aligned rectangle in model space, and Escape
// cancels it. Windows kept between snips leave the screen and come back with
// the new frozen images.
#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <xcb/composite.h>
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include "capture/overlay_window_shelf.h"
#include "capture/selection_overlay_controller.h"
#include "common/selection_overlay_window.h"
#include "platform/display_id.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/qt_display_list.h"
#include "platform/qt_scheduler.h"
#include "platform/x11/x11_screen_grabber.h"
#include "platform/x11/x11_window_system.h"
#include "x11/support/foreign_x_client.h"
#include "x11/support/xdotool.h"

namespace tolva {
namespace {

QRect screenRect(const QString& name) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name) return s->geometry();
    return {};
}

void xdotool(const QStringList& args) { ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0); }

bool keyboardIsGrabbed(test::ForeignXClient& x) {
    auto* reply = xcb_grab_keyboard_reply(x.connection(),
                                          xcb_grab_keyboard(x.connection(), 0, x.root(), XCB_CURRENT_TIME,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                          nullptr);
    const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS)
        xcb_ungrab_keyboard(x.connection(), XCB_CURRENT_TIME);
    std::free(reply);
    x.sync();
    return grabbed;
}

bool pointerIsGrabbed(test::ForeignXClient& x) {
    auto* reply =
        xcb_grab_pointer_reply(x.connection(),
                               xcb_grab_pointer(x.connection(), 0, x.root(), 0, XCB_GRAB_MODE_ASYNC,
                                                XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                               nullptr);
    const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS)
        xcb_ungrab_pointer(x.connection(), XCB_CURRENT_TIME);
    std::free(reply);
    x.sync();
    return grabbed;
}

class SelectionOverlayX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(foreign.ok());
        for (const DisplayGeometry& d : displays.displays()) {
            QImage img(int(d.frame.width() * d.scale), int(d.frame.height() * d.scale), QImage::Format_RGB32);
            img.fill(Qt::white);
            snapshots.push_back({d, img});
        }
        ASSERT_EQ(snapshots.size(), 2u);
        a = screenRect(QStringLiteral("A"));
        b = screenRect(QStringLiteral("B"));
    }

    std::unique_ptr<SelectionOverlayController> present(OverlayWindowShelf* shelf = nullptr) {
        auto c = std::make_unique<SelectionOverlayController>(snapshots, false, displays, nullptr, shelf);
        c->onSelect = [this](const Rect& r, const DisplayGeometry& d) { selected.emplace(r, d); };
        c->onCancel = [this] { ++cancels; };
        c->present();
        return c;
    }

    void fillSnapshots(QColor color) {
        for (DisplaySnapshot& s : snapshots) s.image.fill(color);
    }

    // The red channel on both monitors is `red` now (within 2).
    bool bothMonitorsShowRed(int red) {
        return bothMonitorsMatch([red](QRgb got) { return std::abs(qRed(got) - red) <= 2; });
    }
    // Both monitors show `expected` now (each channel within 2).
    bool bothMonitorsShow(QRgb expected) {
        return bothMonitorsMatch([expected](QRgb got) {
            return std::abs(qRed(got) - qRed(expected)) <= 2 && std::abs(qGreen(got) - qGreen(expected)) <= 2 &&
                   std::abs(qBlue(got) - qBlue(expected)) <= 2;
        });
    }
    // Watches both monitors from now until they show `next`; fails if either
    // showed `last` on the way. A compositing manager puts a window back on
    // the screen in its own time and may show the desktop a moment longer,
    // in whatever colour it gives it (black under some): only the last
    // picture itself counts against the window.
    ::testing::AssertionResult comesBackWithout(QRgb last, QRgb next) {
        const auto isLast = [last](QRgb got) {
            return std::abs(qRed(got) - qRed(last)) <= 2 && std::abs(qGreen(got) - qGreen(last)) <= 2 &&
                   std::abs(qBlue(got) - qBlue(last)) <= 2;
        };
        bool sawLast = false;
        const bool arrived = test::waitFor([&] {
            for (const QRect& m : {a, b}) {
                const QImage px = foreign.screenPixels(QRect(m.bottomLeft() + QPoint(20, -20), QSize(1, 1)));
                if (!px.isNull() && isLast(px.pixel(0, 0))) sawLast = true;
            }
            return bothMonitorsShow(next);
        });
        if (sawLast) return ::testing::AssertionFailure() << "the last snip's picture came back";
        if (!arrived) return ::testing::AssertionFailure() << "the new frozen images never showed";
        return ::testing::AssertionSuccess();
    }
    bool bothMonitorsMatch(const std::function<bool(QRgb)>& test) {
        for (const QRect& m : {a, b}) {
            const QImage px = foreign.screenPixels(QRect(m.bottomLeft() + QPoint(20, -20), QSize(1, 1)));
            if (px.isNull() || !test(px.pixel(0, 0))) return false;
        }
        return true;
    }

    // Waits until the server has done what this program's windows asked so
    // far, before the program paints anything more.
    static void qtSync() {
        xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    // The overlay shows the frozen white image dimmed at 0.55 on both monitors.
    bool coversBothMonitors() {
        return test::waitFor([&] { return bothMonitorsShowRed(115); });
    }

    test::ForeignXClient foreign;
    QtDisplayList displays;
    std::vector<DisplaySnapshot> snapshots;
    QRect a, b;
    std::optional<std::pair<Rect, DisplayGeometry>> selected;
    int cancels = 0;
};

TEST_F(SelectionOverlayX11Test, ADragOnEitherMonitorGivesItsRectangleInModelSpace) {
    const ScreenSpace space = ScreenSpace::current();
    struct Case {
        QRect monitor;
        QPoint from, to;  // relative to the monitor's top-left
        const char* name;
    };
    const Case cases[] = {{a, {100, 200}, {400, 350}, "A"}, {b, {250, 210}, {50, 60}, "B"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selected.reset();
        xdotool(
            {QStringLiteral("mousemove"), QString::number(a.center().x()), QString::number(a.center().y())});
        auto overlay = present();
        ASSERT_EQ(overlay->windows().size(), 2u);
        ASSERT_TRUE(coversBothMonitors());
        EXPECT_TRUE(keyboardIsGrabbed(foreign));
        EXPECT_TRUE(pointerIsGrabbed(foreign));

        ASSERT_TRUE(test::dragPointer(c.monitor.topLeft() + c.from, c.monitor.topLeft() + c.to));
        ASSERT_TRUE(test::waitFor([&] { return selected.has_value(); }));
        // The drag spans from pixel edge to pixel edge.
        const QPoint p = c.monitor.topLeft() + c.from, q = c.monitor.topLeft() + c.to;
        const QRectF desktop(std::min(p.x(), q.x()), std::min(p.y(), q.y()), std::abs(p.x() - q.x()),
                             std::abs(p.y() - q.y()));
        const Rect expected = space.toModel(desktop);
        EXPECT_EQ(selected->first, expected);
        EXPECT_EQ(selected->second.id, displayIdForName(QString::fromLatin1(c.name)));
        EXPECT_EQ(cancels, 0);
        EXPECT_FALSE(overlay->isPresented());
        // The keyboard and the pointer are free again.
        EXPECT_FALSE(keyboardIsGrabbed(foreign));
        EXPECT_FALSE(pointerIsGrabbed(foreign));
    }
}

TEST_F(SelectionOverlayX11Test, EscapeCancelsAndRemovesTheOverlay) {
    auto overlay = present();
    ASSERT_TRUE(coversBothMonitors());
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(test::waitFor([&] { return cancels > 0; }));
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(selected);
    EXPECT_TRUE(overlay->windows().empty());
    EXPECT_FALSE(keyboardIsGrabbed(foreign));
    EXPECT_FALSE(pointerIsGrabbed(foreign));
}

TEST_F(SelectionOverlayX11Test, AKeyboardHeldByAnotherProgramIsWaitedForThenGivenUp) {
    QtScheduler scheduler;
    const auto holdKeyboard = [&] {
        auto* reply = xcb_grab_keyboard_reply(
            foreign.connection(),
            xcb_grab_keyboard(foreign.connection(), 0, foreign.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                              XCB_GRAB_MODE_ASYNC),
            nullptr);
        const bool held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        return held;
    };
    const auto release = [&] {
        xcb_ungrab_keyboard(foreign.connection(), XCB_CURRENT_TIME);
        foreign.sync();
    };
    const auto make = [&] {
        auto c = std::make_unique<SelectionOverlayController>(snapshots, false, displays, &scheduler);
        c->onCancel = [this] { ++cancels; };
        return c;
    };
    // Held for good: the overlay goes and says why, instead of freezing the
    // screens with nothing to close them.
    ASSERT_TRUE(holdKeyboard());
    std::optional<QString> failure;
    auto overlay = make();
    overlay->onFail = [&](const QString& message) { failure = message; };
    overlay->present();
    ASSERT_TRUE(test::waitFor([&] { return failure.has_value(); }, 5000));
    EXPECT_EQ(*failure, SelectionOverlayController::keyboardUnavailableMessage());
    EXPECT_TRUE(overlay->windows().empty());
    EXPECT_FALSE(overlay->isPresented());
    EXPECT_EQ(cancels, 0);
    release();

    // Held for a moment only: the overlay takes the keyboard once it is free
    // and Escape closes it.
    ASSERT_TRUE(holdKeyboard());
    failure.reset();
    overlay = make();
    overlay->onFail = [&](const QString& message) { failure = message; };
    overlay->present();
    ASSERT_TRUE(coversBothMonitors());
    release();
    // Read from the overlay's own state: a test that grabbed to find out
    // would take the keyboard from it.
    ASSERT_TRUE(test::waitFor(
        [&] {
            for (SelectionOverlayWindow* w : overlay->windows())
                if (w->isKey()) return true;
            return false;
        },
        3000))
        << "the overlay never took it";
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(test::waitFor([&] { return cancels == 1; }));
    EXPECT_FALSE(failure);
}

// Windows made ahead of the first snip rest off the desktop, a pixel large
// and without the keyboard, until that snip takes them; a display with a
// window kept already gets no second one.
TEST_F(SelectionOverlayX11Test, WindowsMadeAheadRestUntilTheFirstSnipTakesThem) {
    // A compositing manager may still be showing an earlier overlay on its
    // way out (mutter animates a window's end).
    ASSERT_TRUE(test::waitFor([&] { return !bothMonitorsShowRed(115); })) << "an earlier overlay stays";
    FakeScheduler scheduler;
    OverlayWindowShelf shelf(scheduler);
    shelf.prepareAhead(3, displays);
    scheduler.advance(2.9);
    EXPECT_EQ(shelf.keptCount(), 0u) << "made before their time";
    scheduler.advance(0.1);
    const std::vector<SelectionOverlayWindow*> made = shelf.kept();
    ASSERT_EQ(made.size(), 2u);
    const QRect desktop(QPoint(0, 0), QGuiApplication::primaryScreen()->virtualSize());
    for (SelectionOverlayWindow* w : made) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->isResting());
        EXPECT_EQ(w->size(), QSize(1, 1));
        EXPECT_FALSE(desktop.intersects(w->geometry()));
    }
    EXPECT_FALSE(keyboardIsGrabbed(foreign));
    qtSync();
    EXPECT_FALSE(bothMonitorsShowRed(115)) << "on the desktop before a snip";

    fillSnapshots(Qt::red);
    auto snip = present(&shelf);
    EXPECT_EQ(snip->windows(), made);
    EXPECT_TRUE(test::waitFor([&] { return bothMonitorsShowRed(115); })) << "no frozen images";
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(test::waitFor([&] { return cancels == 1; }));

    shelf.prepareAhead(3, displays);
    scheduler.advance(3);
    EXPECT_EQ(shelf.kept().size(), 2u) << "a second window for a display";
}

// With every top-level window redirected, as a compositing manager has them,
// a window kept mapped off the screen keeps its contents: it must show the
// new frozen images from the moment it is back, never the last snip's.
TEST_F(SelectionOverlayX11Test, AKeptWindowLeavesTheScreenAndComesBackWithTheNewFrozenImages) {
    xcb_generic_error_t* redirectError = xcb_request_check(
        foreign.connection(), xcb_composite_redirect_subwindows_checked(foreign.connection(), foreign.root(),
                                                                        XCB_COMPOSITE_REDIRECT_AUTOMATIC));
    ASSERT_FALSE(redirectError);
    QtScheduler scheduler;
    OverlayWindowShelf shelf(scheduler);

    fillSnapshots(Qt::red);
    auto first = present(&shelf);
    ASSERT_TRUE(test::waitFor([&] { return bothMonitorsShowRed(115); }));
    const std::vector<SelectionOverlayWindow*> kept = first->windows();
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(test::waitFor([&] { return cancels == 1; }));
    ASSERT_EQ(shelf.keptCount(), 2u);
    for (SelectionOverlayWindow* w : kept) {
        EXPECT_TRUE(w->isParked());
        EXPECT_FALSE(w->isKey());
        EXPECT_FALSE(
            QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->virtualSize()).intersects(w->geometry()));
    }
    EXPECT_FALSE(keyboardIsGrabbed(foreign));
    ASSERT_TRUE(test::waitFor([&] {
        for (const QRect& m : {a, b})
            if (std::abs(qRed(foreign.screenPixels(QRect(m.center(), QSize(1, 1))).pixel(0, 0)) - 115) <= 2)
                return false;
        return true;
    })) << "the kept windows left the screen";

    fillSnapshots(Qt::green);
    auto second = present(&shelf);
    EXPECT_EQ(second->windows(), kept);
    // What the server shows as soon as it has done what the overlay asked,
    // before the program paints anything more: the new images, where no
    // compositing manager shows the windows in its own time.
    qtSync();
    if (!X11WindowSystem().compositorRunning())
        EXPECT_TRUE(bothMonitorsShow(qRgb(0, 115, 0))) << "the last snip's picture came back";
    EXPECT_TRUE(comesBackWithout(qRgb(115, 0, 0), qRgb(0, 115, 0)));
    for (SelectionOverlayWindow* w : kept) {
        EXPECT_FALSE(w->isParked());
        EXPECT_EQ(w->geometry(), w->home());
    }
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(test::waitFor([&] { return cancels == 2; }));

    // Resting (shrunk while idle), the windows come back at full size with
    // the next frozen images, not with what they held before.
    shelf.rest();
    for (SelectionOverlayWindow* w : kept) EXPECT_EQ(w->size(), QSize(1, 1));
    fillSnapshots(Qt::red);
    auto third = present(&shelf);
    EXPECT_EQ(third->windows(), kept);
    qtSync();
    EXPECT_TRUE(comesBackWithout(qRgb(0, 115, 0), qRgb(115, 0, 0)));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(test::waitFor([&] { return cancels == 3; }));
}

// As the program keeps them: windows drawn straight to the screen, so a
// window off the desktop (parked a moment ago, or resting) keeps no picture
// at all. Back at its place it shows the screen under it darkened by the
// server at once (the frozen images are that screen in the program), then
// the view paints the new frozen images once; never an earlier snip's picture.
TEST_F(SelectionOverlayX11Test, AWindowDrawnStraightToTheScreenComesBackAsTheScreenDarkened) {
    if (X11WindowSystem().compositorRunning())
        GTEST_SKIP() << "a compositing manager draws every window itself: the view paints first";
    X11ScreenGrabber grabber;
    ASSERT_TRUE(grabber.hasComposite());
    QtScheduler scheduler;
    OverlayWindowShelf shelf(scheduler, OverlayWindowShelf::kKeepSeconds, [&](SelectionOverlayWindow& w) {
        grabber.drawStraightToScreen(std::uint32_t(w.winId()));
    });
    // A light grey desktop (200), darkened at 0.55 to 90.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#c8c8c8")}), 0);
    ASSERT_TRUE(test::waitFor([&] { return bothMonitorsShow(qRgb(200, 200, 200)); }));

    fillSnapshots(Qt::red);
    auto first = present(&shelf);
    ASSERT_TRUE(test::waitFor([&] { return bothMonitorsShow(qRgb(115, 0, 0)); }));
    const std::vector<SelectionOverlayWindow*> kept = first->windows();
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(test::waitFor([&] { return cancels == 1; }));
    ASSERT_TRUE(test::waitFor([&] { return bothMonitorsShow(qRgb(200, 200, 200)); })) << "the desktop came back";

    struct Case {
        bool rest;
        QColor frozen;
        QRgb shown;
        const char* name;
    };
    const Case cases[] = {{false, Qt::blue, qRgb(0, 0, 115), "parked"},
                          {true, Qt::green, qRgb(0, 115, 0), "resting"},
                          {false, Qt::red, qRgb(115, 0, 0), "parked after a rest"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rest) shelf.rest();
        fillSnapshots(c.frozen);
        auto again = present(&shelf);
        EXPECT_EQ(again->windows(), kept);
        qtSync();
        EXPECT_TRUE(bothMonitorsShow(qRgb(90, 90, 90))) << "not the screen under it, darkened";
        for (SelectionOverlayWindow* w : kept) EXPECT_EQ(w->geometry(), w->home());
        EXPECT_TRUE(test::waitFor([&] { return bothMonitorsShow(c.shown); })) << "no frozen images";
        const int done = cancels + 1;
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        ASSERT_TRUE(test::waitFor([&] { return cancels == done; }));
        EXPECT_TRUE(test::waitFor([&] { return bothMonitorsShow(qRgb(200, 200, 200)); })) << "the desktop came back";
    }
}

}  // namespace
}  // namespace tolva
