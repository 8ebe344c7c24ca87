// x11-layouts: side stacked-below
//
// The X11 grabber on a real server with two RandR monitors: pixel-exact
// images of what foreign clients show, our own windows left out of the image
// while they stay on screen, the cursor only when asked for, and one window
// read from its own pixmap.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>

#include "capture/log_recorder.h"
#include "core/image_buffer_pool.h"
#include "platform/display_id.h"
#include "platform/x11/x11_own_window_watch.h"
#include "platform/x11/x11_screen_grabber.h"
#include "x11/support/foreign_x_client.h"
#include "x11/support/tray_host.h"
#include "x11/support/waiting.h"

namespace tolva {
namespace {

using test::ForeignXClient;
using test::testPattern;

QRect screenRect(const QString& name) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name) return s->geometry();
    return {};
}

// The first pixel where the two differ, as text; empty when they are equal.
std::string firstDifference(const QImage& got, const QImage& want) {
    if (got.size() != want.size())
        return "size " + std::to_string(got.width()) + "x" + std::to_string(got.height()) + " instead of " +
               std::to_string(want.width()) + "x" + std::to_string(want.height());
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if ((got.pixel(x, y) & 0xffffff) != (want.pixel(x, y) & 0xffffff))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       QColor(got.pixel(x, y)).name().toStdString() + " instead of " +
                       QColor(want.pixel(x, y)).name().toStdString();
    return {};
}

QImage expectedImage(QRect area, const std::function<QRgb(int, int)>& at) {
    QImage img(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) img.setPixel(x, y, at(area.x() + x, area.y() + y));
    return img;
}

const QImage* imageOf(const GrabOutcome& out, std::uint32_t id) {
    for (const auto& g : out.images)
        if (g.id == id) return &g.image;
    return nullptr;
}

// A window of ours in one solid colour, placed by the window manager.
std::unique_ptr<QWidget> showOwnWindow(QRect area, QColor color, ForeignXClient& x) {
    auto w = std::make_unique<QWidget>();
    w->setAttribute(Qt::WA_NoSystemBackground, false);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    w->setWindowFlag(Qt::FramelessWindowHint);
    w->setGeometry(area);
    w->show();
    const QPoint probe = area.center();
    const bool shown = test::waitFor([&] {
        const QImage px = x.screenPixels(QRect(probe, QSize(1, 1)));
        return !px.isNull() && (px.pixel(0, 0) & 0xffffff) == (color.rgb() & 0xffffff);
    });
    EXPECT_TRUE(shown) << "our window did not appear at " << probe.x() << "," << probe.y();
    return w;
}

class ScreenGrabberX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(foreign.ok());
        // The grabber starts before any window it must see through appears,
        // and hears of our windows as they show, as in the program.
        grabber = std::make_shared<X11ScreenGrabber>();
        watch = std::make_unique<X11OwnWindowWatch>(grabber);
        ASSERT_TRUE(grabber->hasAccess());
        a = screenRect(QStringLiteral("A"));
        b = screenRect(QStringLiteral("B"));
        ASSERT_FALSE(a.isEmpty());
        ASSERT_FALSE(b.isEmpty());
    }

    ForeignXClient foreign;
    std::shared_ptr<X11ScreenGrabber> grabber;
    std::unique_ptr<X11OwnWindowWatch> watch;
    QRect a, b;
    const std::uint32_t idA = displayIdForName(QStringLiteral("A"));
    const std::uint32_t idB = displayIdForName(QStringLiteral("B"));
};

TEST_F(ScreenGrabberX11Test, MonitorsAreTheRandrMonitorsUnderStableIds) {
    const auto monitors = grabber->monitors();
    ASSERT_EQ(monitors.size(), 2u);
    for (const GrabMonitor& m : monitors) {
        EXPECT_EQ(m.id, displayIdForName(m.name));
        EXPECT_EQ(m.geometry, screenRect(m.name)) << m.name.toStdString();
        EXPECT_EQ(m.primary, m.name == QLatin1String("A"));
    }
    EXPECT_NE(idA, idB);
}

TEST_F(ScreenGrabberX11Test, ReadsEveryMonitorPixelExactWithAndWithoutSharedMemory) {
    foreign.showPattern(a, testPattern);
    foreign.showPattern(b, testPattern);
    EXPECT_TRUE(grabber->usesSharedMemory());
    for (const bool shm : {true, false}) {
        SCOPED_TRACE(shm ? "shared memory" : "plain GetImage");
        grabber->setSharedMemoryEnabled(shm);
        const GrabOutcome out = grabber->grabMonitors({});
        ASSERT_FALSE(out.error) << out.error->toStdString();
        EXPECT_TRUE(out.failures.empty());
        ASSERT_EQ(out.images.size(), 2u);
        ASSERT_TRUE(imageOf(out, idA) && imageOf(out, idB));
        EXPECT_EQ(firstDifference(*imageOf(out, idA), expectedImage(a, testPattern)), "");
        EXPECT_EQ(firstDifference(*imageOf(out, idB), expectedImage(b, testPattern)), "");
    }
}

TEST_F(ScreenGrabberX11Test, OwnWindowsStayOnScreenAndAreAbsentFromTheImage) {
    const QColor desktop(0x20, 0x60, 0xa0);
    foreign.setRootBackground(desktop);
    foreign.showPattern(a, testPattern);
    const QRect bLeft(b.topLeft(), QSize(b.width() / 2, b.height()));
    foreign.showPattern(bLeft, testPattern);

    // One window of ours over the pattern on A; one on B half over the
    // pattern and half over the bare desktop.
    auto onA = showOwnWindow(QRect(a.topLeft() + QPoint(200, 150), QSize(400, 300)), Qt::magenta, foreign);
    auto onB = showOwnWindow(QRect(bLeft.center() - QPoint(150, 100), QSize(300, 200)), Qt::green, foreign);
    const std::uint32_t frameA = onA->winId(), frameB = onB->winId();
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(foreign.connection(), frameA, XCB_CW_EVENT_MASK, &mask);
    xcb_change_window_attributes(foreign.connection(), frameB, XCB_CW_EVENT_MASK, &mask);
    foreign.sync();

    GrabRequest request;
    request.ownWindows = {frameA, frameB};
    const GrabOutcome out = grabber->grabMonitors(request);
    ASSERT_FALSE(out.error);
    ASSERT_TRUE(imageOf(out, idA) && imageOf(out, idB));
    EXPECT_EQ(firstDifference(*imageOf(out, idA), expectedImage(a, testPattern)), "");
    EXPECT_EQ(firstDifference(*imageOf(out, idB), expectedImage(b,
                                                                [&](int x, int y) {
                                                                    return bLeft.contains(x, y)
                                                                               ? testPattern(x, y)
                                                                               : desktop.rgb();
                                                                })),
              "");

    // Never hidden: no unmap reached the window manager's view of them, and
    // they are still on the screen.
    foreign.sync();
    while (xcb_generic_event_t* e = xcb_poll_for_event(foreign.connection())) {
        EXPECT_NE(e->response_type & 0x7f, XCB_UNMAP_NOTIFY) << "one of our windows was unmapped";
        std::free(e);
    }
    const QImage now = foreign.screenPixels(onA->geometry());
    EXPECT_EQ(now.pixel(now.width() / 2, now.height() / 2) & 0xffffff, QColor(Qt::magenta).rgb() & 0xffffff);
}

TEST_F(ScreenGrabberX11Test, OursOverMostOfAMonitorAndInReusedBuffersStillLeaveOnlyTheOthers) {
    ImageBufferPool pool;
    X11ScreenGrabber pooled(nullptr, &pool);
    foreign.showPattern(a, testPattern);
    // Over most of A: the whole monitor is composed; a toast-sized one on B
    // next to it: only its area is.
    auto big = showOwnWindow(a.adjusted(20, 20, -20, -20), Qt::magenta, foreign);
    foreign.showPattern(b, testPattern);
    auto small = showOwnWindow(QRect(b.topLeft() + QPoint(100, 30), QSize(320, 44)), Qt::green, foreign);
    GrabRequest request;
    request.ownWindows = {std::uint32_t(big->winId()), std::uint32_t(small->winId())};
    const uchar* firstBuffer = nullptr;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "fresh buffers" : "reused buffers");
        GrabOutcome out = pooled.grabMonitors(request);
        ASSERT_FALSE(out.error);
        ASSERT_TRUE(imageOf(out, idA) && imageOf(out, idB));
        EXPECT_EQ(firstDifference(*imageOf(out, idA), expectedImage(a, testPattern)), "");
        EXPECT_EQ(firstDifference(*imageOf(out, idB), expectedImage(b, testPattern)), "");
        if (round == 0)
            firstBuffer = imageOf(out, idA)->constBits();
        else
            EXPECT_TRUE(imageOf(out, idA)->constBits() == firstBuffer ||
                        imageOf(out, idB)->constBits() == firstBuffer)
                << "the second pass did not reuse the first one's buffers";
    }
}

// Every window goes to the screen the plain way until one of ours shows:
// then the foreign windows under ours, and only those, keep pixmaps of their
// own, until ours go.
TEST_F(ScreenGrabberX11Test, OnlyTheWindowsUnderOursAreRedirectedAndOnlyWhileOursShow) {
    ASSERT_TRUE(grabber->hasComposite());
    const QRect under(a.topLeft() + QPoint(100, 100), QSize(500, 400));
    const QRect away(a.topLeft() + QPoint(900, 100), QSize(300, 300));
    foreign.showPattern(under, testPattern);
    foreign.showPattern(away, testPattern);
    EXPECT_FALSE(grabber->grabMonitors({}).error);
    EXPECT_EQ(grabber->redirectedWindowCount(), 0u);

    auto ours =
        showOwnWindow(QRect(under.topLeft() + QPoint(150, 150), QSize(200, 150)), Qt::magenta, foreign);
    EXPECT_EQ(grabber->redirectedWindowCount(), 1u);
    GrabRequest request;
    request.ownWindows = {std::uint32_t(ours->winId())};
    request.ids = std::set<std::uint32_t>{idA};
    const GrabOutcome out = grabber->grabMonitors(request);
    ASSERT_TRUE(imageOf(out, idA));
    for (const QRect& r : {under, away})
        EXPECT_EQ(firstDifference(imageOf(out, idA)->copy(r.translated(-a.topLeft())),
                                  expectedImage(r, testPattern)),
                  "");
    EXPECT_EQ(grabber->redirectedWindowCount(), 1u);

    ours->hide();
    EXPECT_TRUE(test::waitFor([&] { return grabber->redirectedWindowCount() == 0; }));
}

// Qt's tray icon is a top-level for a moment before the tray embeds it:
// nothing under it is made readable, not even a window filling the screen.
TEST_F(ScreenGrabberX11Test, ATrayIconOnItsWayIntoTheTrayRedirectsNothing) {
    ASSERT_TRUE(grabber->hasComposite());
    foreign.showPattern(a, testPattern);
    foreign.showPattern(b, testPattern);
    test::TrayHost tray;
    ASSERT_TRUE(tray.started());
    ASSERT_TRUE(test::waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    const test::LogRecorder log("com.brellin.tarnwick.capture");
    QPixmap picture(22, 22);
    picture.fill(Qt::magenta);
    QSystemTrayIcon icon{QIcon(picture)};
    icon.show();
    const auto docked = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QSystemTrayIconSys") && w->isVisible()) return true;
        return false;
    };
    ASSERT_TRUE(test::waitFor(docked));
    // Its show, move and resize have all been heard by then.
    QCoreApplication::processEvents();
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.startsWith(QStringLiteral("Foreign windows kept readable under ours:")) &&
                     !line.endsWith(QStringLiteral(" 0")))
            << line.toStdString();
    EXPECT_EQ(grabber->redirectedWindowCount(), 0u);
}

// A window of ours parked off the screen (an overlay kept for the next
// snip) covers nothing, even where another window lies off the screen too
// (window managers keep some there): nothing is redirected for it, and a
// grab is one plain read.
TEST_F(ScreenGrabberX11Test, AWindowOfOursOffTheScreenRedirectsNothing) {
    ASSERT_TRUE(grabber->hasComposite());
    foreign.showCover(QRect(-500, -500, 300, 300), Qt::cyan);
    QWidget parked(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    parked.setGeometry(QRect(-450, -450, 200, 200));
    parked.show();
    ASSERT_TRUE(test::waitFor([&] { return parked.windowHandle() && parked.windowHandle()->isVisible(); }));
    // Mapped by the server before the grab looks.
    xcb_connection_t* qt = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
    GrabRequest request;
    request.ownWindows = {std::uint32_t(parked.winId())};
    EXPECT_FALSE(grabber->grabMonitors(request).error);
    EXPECT_EQ(grabber->redirectedWindowCount(), 0u);
}

TEST_F(ScreenGrabberX11Test, AWindowOfOursEmbeddedInAForeignOneLeavesTheForeignOneInThePicture) {
    // As a tray icon sits in a tray panel: our window a child of another
    // program's top-level window.
    const QColor desktop(0x20, 0x60, 0xa0);
    foreign.setRootBackground(desktop);
    const QRect panelArea(a.topLeft() + QPoint(300, 0), QSize(200, 40));
    const xcb_window_t panel = foreign.showCover(panelArea, Qt::yellow);
    QWidget icon;
    icon.setAttribute(Qt::WA_NativeWindow);
    icon.setFixedSize(24, 24);
    icon.winId();
    xcb_reparent_window(foreign.connection(), std::uint32_t(icon.winId()), panel, 8, 8);
    foreign.sync();
    icon.show();
    ASSERT_TRUE(test::waitFor([&] { return icon.windowHandle() && icon.windowHandle()->isExposed(); }));

    GrabRequest request;
    request.ownWindows = {std::uint32_t(icon.winId())};
    const GrabOutcome out = grabber->grabMonitors(request);
    ASSERT_TRUE(imageOf(out, idA));
    const QImage& image = *imageOf(out, idA);
    const QPoint inPanel = panelArea.topLeft() - a.topLeft() + QPoint(150, 20);
    EXPECT_EQ(image.pixel(inPanel) & 0xffffff, QColor(Qt::yellow).rgb() & 0xffffff)
        << "the foreign panel was left out with our window";
}

TEST_F(ScreenGrabberX11Test, DrawsTheCursorOnlyWhenAsked) {
    foreign.showPattern(a, [](int, int) { return qRgb(255, 255, 255); });
    foreign.showPattern(b, [](int, int) { return qRgb(255, 255, 255); });
    const QPoint pointer = a.topLeft() + QPoint(300, 300);
    QCursor::setPos(pointer);
    foreign.sync();

    const auto changedPixelsNearPointer = [&](bool cursor) {
        GrabRequest request;
        request.includeCursor = cursor;
        request.ids = std::set<std::uint32_t>{idA};
        const GrabOutcome out = grabber->grabMonitors(request);
        EXPECT_EQ(out.images.size(), 1u);
        if (out.images.empty()) return -1;
        const QImage& img = out.images.front().image;
        int changed = 0;
        for (int y = -32; y < 32; ++y)
            for (int x = -32; x < 32; ++x)
                if ((img.pixel(pointer - a.topLeft() + QPoint(x, y)) & 0xffffff) != 0xffffff) ++changed;
        return changed;
    };
    EXPECT_EQ(changedPixelsNearPointer(false), 0);
    EXPECT_GT(changedPixelsNearPointer(true), 10);
}

TEST_F(ScreenGrabberX11Test, SelectsMonitorsById) {
    GrabRequest onlyB;
    onlyB.ids = std::set<std::uint32_t>{idB};
    const GrabOutcome out = grabber->grabMonitors(onlyB);
    ASSERT_EQ(out.images.size(), 1u);
    EXPECT_EQ(out.images.front().id, idB);
    EXPECT_EQ(out.images.front().image.size(), b.size());

    GrabRequest unknown;
    unknown.ids = std::set<std::uint32_t>{12345u};
    const GrabOutcome none = grabber->grabMonitors(unknown);
    EXPECT_TRUE(none.noMonitors);
    EXPECT_TRUE(none.images.empty());
}

TEST_F(ScreenGrabberX11Test, ReadsOneWindowFromItsOwnPixmapEvenUnderOurs) {
    const QRect area(a.topLeft() + QPoint(100, 100), QSize(500, 400));
    const xcb_window_t target = foreign.showPattern(area, testPattern);
    auto cover = showOwnWindow(QRect(area.topLeft() + QPoint(50, 50), QSize(200, 200)), Qt::magenta, foreign);

    const WindowGrabOutcome got = grabber->grabWindow(target);
    ASSERT_EQ(got.status, WindowGrabOutcome::Status::ok) << got.description.toStdString();
    EXPECT_EQ(got.geometry, area);
    EXPECT_EQ(firstDifference(got.image, expectedImage(area, testPattern)), "");

    foreign.destroyWindow(target);
    EXPECT_EQ(grabber->grabWindow(target).status, WindowGrabOutcome::Status::windowUnavailable);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    std::free(r);
    return a;
}

// Window managers that keep minimised windows (and those of other desktops)
// mapped mark them instead; such a window never shows where ours are
// composed away, and where nothing else lies the desktop's own background
// shows.
TEST_F(ScreenGrabberX11Test, WindowsTheWindowManagerHidesStayOutWhereOursAreComposedAway) {
    xcb_connection_t* c = foreign.connection();
    const QColor desktop(0x20, 0x60, 0xa0);
    foreign.setRootBackground(desktop);
    const std::uint32_t current = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, foreign.root(), atom(c, "_NET_CURRENT_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &current);
    struct Case {
        const char* name;
        std::function<void(xcb_window_t)> mark;
        bool shows;
    };
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    const auto setState = [&](xcb_window_t w, std::uint32_t state) {
        const std::uint32_t value[] = {state, XCB_NONE};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, wmState, wmState, 32, 2, value);
    };
    const Case cases[] = {
        {"iconic (WM_STATE)", [&](xcb_window_t w) { setState(w, 3); }, false},
        {"_NET_WM_STATE_HIDDEN",
         [&](xcb_window_t w) {
             setState(w, 1);
             const xcb_atom_t hidden = atom(c, "_NET_WM_STATE_HIDDEN");
             xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1,
                                 &hidden);
         },
         false},
        {"on another desktop",
         [&](xcb_window_t w) {
             setState(w, 1);
             const std::uint32_t other = 1;
             xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL,
                                 32, 1, &other);
         },
         false},
        {"normal on every desktop",
         [&](xcb_window_t w) {
             setState(w, 1);
             const std::uint32_t all = 0xffffffffu;
             xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL,
                                 32, 1, &all);
         },
         true},
    };
    const QRect area(a.topLeft() + QPoint(200, 150), QSize(400, 300));
    // Ours covers the window and some bare desktop beside it.
    auto ours = showOwnWindow(area.adjusted(-50, -50, 50, 50), Qt::magenta, foreign);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const xcb_window_t w = foreign.showCover(area, Qt::yellow);
        k.mark(w);
        foreign.sync();
        GrabRequest request;
        request.ids = std::set<std::uint32_t>{idA};
        request.ownWindows = {std::uint32_t(ours->winId())};
        const GrabOutcome out = grabber->grabMonitors(request);
        ASSERT_TRUE(imageOf(out, idA));
        const QImage& image = *imageOf(out, idA);
        const QPoint inside = area.center() - a.topLeft();
        const QPoint beside = area.topLeft() - QPoint(25, 25) - a.topLeft();
        EXPECT_EQ(image.pixel(inside) & 0xffffff, (k.shows ? QColor(Qt::yellow) : desktop).rgb() & 0xffffff);
        EXPECT_EQ(image.pixel(beside) & 0xffffff, desktop.rgb() & 0xffffff);
        foreign.destroyWindow(w);
    }

    // A wallpaper published on the root is the desktop's background.
    const QColor wallpaperColour(0x70, 0x30, 0x10);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_pixmap_t wallpaper = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, wallpaper, foreign.root(), 64, 64);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t fill = wallpaperColour.rgb() & 0xffffff;
    xcb_create_gc(c, gc, wallpaper, XCB_GC_FOREGROUND, &fill);
    const xcb_rectangle_t all{0, 0, 64, 64};
    xcb_poly_fill_rectangle(c, wallpaper, gc, 1, &all);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, foreign.root(), atom(c, "_XROOTPMAP_ID"), XCB_ATOM_PIXMAP,
                        32, 1, &wallpaper);
    foreign.sync();
    GrabRequest request;
    request.ids = std::set<std::uint32_t>{idA};
    request.ownWindows = {std::uint32_t(ours->winId())};
    const GrabOutcome out = grabber->grabMonitors(request);
    xcb_delete_property(c, foreign.root(), atom(c, "_XROOTPMAP_ID"));
    xcb_free_pixmap(c, wallpaper);
    xcb_free_gc(c, gc);
    foreign.sync();
    ASSERT_TRUE(imageOf(out, idA));
    EXPECT_EQ(imageOf(out, idA)->pixel(area.center() - a.topLeft()) & 0xffffff,
              wallpaperColour.rgb() & 0xffffff);
}

// A part of a monitor: exactly those pixels, and only they are read, also
// where ours lie over them; one outside the monitor gives no image.
TEST_F(ScreenGrabberX11Test, ReadsJustAPartOfAMonitor) {
    foreign.showPattern(b, testPattern);
    auto ours = showOwnWindow(QRect(b.topLeft() + QPoint(100, 50), QSize(120, 60)), Qt::magenta, foreign);
    struct Case {
        QRect part;
        bool withOurs;
    };
    for (const auto& [part, withOurs] :
         {Case{QRect(400, 300, 301, 177), false}, Case{QRect(37, 21, 301, 177), true}}) {
        SCOPED_TRACE(withOurs ? "under ours" : "plain");
        GrabRequest request;
        request.ids = std::set<std::uint32_t>{idB};
        if (withOurs) request.ownWindows = {std::uint32_t(ours->winId())};
        QSize asked;
        request.part = [&](QSize monitor) {
            asked = monitor;
            return part;
        };
        const GrabOutcome out = grabber->grabMonitors(request);
        ASSERT_TRUE(imageOf(out, idB));
        EXPECT_EQ(asked, b.size());
        EXPECT_EQ(
            firstDifference(*imageOf(out, idB), expectedImage(part.translated(b.topLeft()), testPattern)),
            "");
    }
    GrabRequest outside;
    outside.ids = std::set<std::uint32_t>{idB};
    outside.part = [](QSize monitor) { return QRect(QPoint(monitor.width(), 0), QSize(10, 10)); };
    const GrabOutcome none = grabber->grabMonitors(outside);
    ASSERT_EQ(none.images.size(), 1u);
    EXPECT_TRUE(none.images.front().image.isNull());
}

// Monitor images are handed out where the server wrote them: the next pass
// reads into the same memory once the last one's images are gone, and into
// other memory while they are still held, which keep their pixels.
TEST_F(ScreenGrabberX11Test, MonitorImagesAreReadInPlaceAndNeverOverwrittenWhileHeld) {
    foreign.showPattern(a, testPattern);
    foreign.showPattern(b, testPattern);
    const uchar* first = nullptr;
    {
        const GrabOutcome out = grabber->grabMonitors({});
        ASSERT_TRUE(imageOf(out, idA));
        first = imageOf(out, idA)->constBits();
    }
    GrabOutcome held = grabber->grabMonitors({});
    ASSERT_TRUE(imageOf(held, idA));
    EXPECT_EQ(imageOf(held, idA)->constBits(), first) << "a free segment was not used again";

    const xcb_window_t cover = foreign.showCover(a, Qt::cyan);
    const GrabOutcome next = grabber->grabMonitors({});
    ASSERT_TRUE(imageOf(next, idA));
    EXPECT_NE(imageOf(next, idA)->constBits(), first);
    EXPECT_EQ(imageOf(next, idA)->pixel(10, 10) & 0xffffff, QColor(Qt::cyan).rgb() & 0xffffff);
    EXPECT_EQ(firstDifference(*imageOf(held, idA), expectedImage(a, testPattern)), "");
    EXPECT_EQ(firstDifference(*imageOf(held, idB), expectedImage(b, testPattern)), "");
    // Kept while idle: what the program's quiet period lets go of leaves the
    // monitor images' memory in place.
    held = {};
    grabber->releaseBuffers();
    const GrabOutcome later = grabber->grabMonitors({});
    ASSERT_TRUE(imageOf(later, idA));
    EXPECT_EQ(imageOf(later, idA)->pixel(10, 10) & 0xffffff, QColor(Qt::cyan).rgb() & 0xffffff);
    foreign.destroyWindow(cover);
}

// A window without a background, mapped off the screen a pixel large, as the
// snip overlay's windows rest between snips.
xcb_window_t parkedWindowWithoutBackground(ForeignXClient& x) {
    xcb_connection_t* c = x.connection();
    const xcb_window_t w = xcb_generate_id(c);
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, x.root(), -2000, -2000, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, w);
    x.sync();
    return w;
}

TEST_F(ScreenGrabberX11Test, AShadeComesOnTheScreenFirstAndIsDarkenedAndMarkedOnlyAfterTheRead) {
    foreign.showPattern(a, testPattern);
    foreign.showPattern(b, testPattern);
    // The shade's windows given as the program's own too (as a snip does)
    // or not: parked off the screen, they cover nothing either way.
    for (const bool asOwn : {false, true}) {
        SCOPED_TRACE(asOwn ? "shade windows among our own" : "no own windows");
        const xcb_window_t parkedA = parkedWindowWithoutBackground(foreign);
        const xcb_window_t parkedB = parkedWindowWithoutBackground(foreign);
        auto shade = std::make_shared<GrabShade>();
        shade->alpha = 0.5;
        shade->windows = {{parkedA, a, {}, {}, {}}, {parkedB, b, {}, {}, {}}};
        // On A, a mark over the darkening: opaque red on its left half,
        // half-transparent white on its right (premultiplied).
        QImage mark(30, 20, QImage::Format_ARGB32_Premultiplied);
        mark.fill(qRgba(128, 128, 128, 128));
        for (int y = 0; y < mark.height(); ++y)
            for (int x = 0; x < mark.width() / 2; ++x) mark.setPixel(x, y, qRgba(255, 0, 0, 255));
        shade->windows[0].mark = mark;
        shade->windows[0].markAt = QPoint(40, 30);
        // With the pointer on B, what B draws there: a column three pixels
        // wide and twenty high from the top, repeated from one row, a blue
        // pixel where the pointer is, and an image of many colours repeated
        // twice across (laid as an image, not as runs of its colours).
        const QPoint pointer(30, 40);
        xcb_warp_pointer(foreign.connection(), XCB_NONE, foreign.root(), 0, 0, 0, 0,
                         std::int16_t(b.x() + pointer.x()), std::int16_t(b.y() + pointer.y()));
        foreign.sync();
        const auto tile = [] {
            QImage t(20, 20, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x) t.setPixel(x, y, qRgba(x * 12, y * 12, 200, 255));
            return t;
        };
        std::vector<std::pair<int, QPoint>> askedAt;
        for (int i : {0, 1})
            shade->windows[std::size_t(i)].atPointer = [&askedAt, &tile, i](QPoint at) {
                askedAt.emplace_back(i, at);
                QImage row(3, 1, QImage::Format_ARGB32_Premultiplied);
                row.fill(qRgba(0, 255, 0, 255));
                QImage dot(1, 1, QImage::Format_ARGB32_Premultiplied);
                dot.fill(qRgba(0, 0, 255, 255));
                return std::vector<GrabShade::Piece>{{row, QPoint(at.x() - 1, 0), QSize(3, 20)},
                                                     {dot, at, QSize(1, 1)},
                                                     {tile(), {100, 100}, {40, 20}}};
            };
        GrabRequest request;
        request.shade = shade;
        if (asOwn) request.ownWindows = {parkedA, parkedB};
        GrabOutcome out = grabber->grabMonitors(request);
        ASSERT_FALSE(out.error);
        EXPECT_TRUE(shade->done);
        // The images are the screen as it was, not the shade.
        ASSERT_TRUE(imageOf(out, idA) && imageOf(out, idB));
        EXPECT_EQ(firstDifference(*imageOf(out, idA), expectedImage(a, testPattern)), "");
        EXPECT_EQ(firstDifference(*imageOf(out, idB), expectedImage(b, testPattern)), "");
        // The screen shows the same pixels, half darkened, on both monitors.
        foreign.sync();
        for (const QRect& m : {a, b}) {
            const QImage shown = foreign.screenPixels(m);
            for (const QPoint p : {QPoint(5, 7), QPoint(m.width() / 2, m.height() / 3),
                                   QPoint(m.width() - 3, m.height() - 2)}) {
                const QRgb live = testPattern(m.x() + p.x(), m.y() + p.y());
                const QRgb got = shown.pixel(p);
                EXPECT_NEAR(qRed(got), qRed(live) / 2.0, 1.0) << p.x() << "," << p.y();
                EXPECT_NEAR(qGreen(got), qGreen(live) / 2.0, 1.0) << p.x() << "," << p.y();
                EXPECT_NEAR(qBlue(got), qBlue(live) / 2.0, 1.0) << p.x() << "," << p.y();
            }
        }
        // The mark lies over the darkening on A, in the same go.
        const QImage shownA = foreign.screenPixels(a);
        for (const QPoint p : {QPoint(40, 30), QPoint(54, 49), QPoint(55, 30), QPoint(69, 49)}) {
            const QRgb got = shownA.pixel(p);
            if (p.x() < 55) {
                EXPECT_EQ(got & 0xffffff, 0xff0000u) << p.x() << "," << p.y();
                continue;
            }
            const QRgb live = testPattern(a.x() + p.x(), a.y() + p.y());
            EXPECT_NEAR(qRed(got), qRed(live) / 4.0 + 128, 2.0) << p.x() << "," << p.y();
            EXPECT_NEAR(qGreen(got), qGreen(live) / 4.0 + 128, 2.0) << p.x() << "," << p.y();
        }
        // Only there.
        EXPECT_NEAR(qRed(shownA.pixel(39, 30)), qRed(testPattern(a.x() + 39, a.y() + 30)) / 2.0, 1.0);
        EXPECT_NEAR(qRed(shownA.pixel(70, 50)), qRed(testPattern(a.x() + 70, a.y() + 50)) / 2.0, 1.0);
        // Asked of B alone, with the pointer's place in it; drawn over its
        // darkening, the column repeated down to its end and no further.
        EXPECT_EQ(askedAt, (std::vector<std::pair<int, QPoint>>{{1, pointer}}));
        const QImage shownB = foreign.screenPixels(b);
        for (const QPoint p : {QPoint(29, 0), QPoint(31, 0), QPoint(30, 10), QPoint(29, 19), QPoint(31, 19)})
            EXPECT_EQ(shownB.pixel(p) & 0xffffff, 0x00ff00u) << p.x() << "," << p.y();
        EXPECT_EQ(shownB.pixel(pointer) & 0xffffff, 0x0000ffu);
        for (const QPoint p : {QPoint(3, 5), QPoint(19, 19)})
            for (const int again : {0, 20})
                EXPECT_EQ(shownB.pixel(QPoint(100 + again, 100) + p) & 0xffffff, tile().pixel(p) & 0xffffff)
                    << p.x() + again << "," << p.y();
        for (const QPoint p : {QPoint(28, 5), QPoint(32, 5), QPoint(30, 20), QPoint(29, 40), QPoint(31, 40)})
            EXPECT_NEAR(qGreen(shownB.pixel(p)), qGreen(testPattern(b.x() + p.x(), b.y() + p.y())) / 2.0, 1.0)
                << p.x() << "," << p.y();

        // Still on the screen from that grab: a shade there is left alone, as
        // it would show that grab's darkened picture.
        out = {};
        auto again = std::make_shared<GrabShade>();
        again->alpha = 0.5;
        again->windows = {{parkedA, a, {}, {}, {}}, {parkedB, b, {}, {}, {}}};
        request.shade = again;
        EXPECT_FALSE(grabber->grabMonitors(request).error);
        EXPECT_FALSE(again->done);
        foreign.destroyWindow(parkedA);
        foreign.destroyWindow(parkedB);
        foreign.sync();
    }
}

// This process's System V shared-memory mappings: where, their size and how
// much of each is resident (kB).
struct SharedMapping {
    quintptr from = 0, to = 0;
    long sizeKb = 0, residentKb = 0;
};
std::vector<SharedMapping> sharedMappings() {
    std::vector<SharedMapping> out;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) return out;
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const int dash = line.indexOf('-'), space = line.indexOf(' ');
        // A mapping's own line begins with its address in lower-case hex;
        // its fields begin with a capitalised name.
        const bool mappingLine =
            !line.isEmpty() && (std::isdigit(uchar(line[0])) || (line[0] >= 'a' && line[0] <= 'f'));
        if (mappingLine && dash > 0 && space > dash) {
            inside = line.contains("SYSV");
            if (inside)
                out.push_back({quintptr(line.left(dash).toULongLong(nullptr, 16)),
                               quintptr(line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16))});
            continue;
        }
        if (!inside) continue;
        const auto kb = [&](int skip) { return line.mid(skip).trimmed().split(' ').front().toLong(); };
        if (line.startsWith("Size:")) out.back().sizeKb = kb(5);
        if (line.startsWith("Rss:")) out.back().residentKb = kb(4);
    }
    return out;
}

TEST_F(ScreenGrabberX11Test, PreparedAheadTheFirstGrabReadsIntoMemoryAlreadyResident) {
    foreign.showPattern(a, testPattern);
    foreign.showPattern(b, testPattern);
    const long bytes = long(a.width()) * a.height() * 4 + long(b.width()) * b.height() * 4;
    grabber->prepareAhead();
    std::optional<SharedMapping> prepared;
    for (const SharedMapping& m : sharedMappings())
        if (m.sizeKb * 1024 >= bytes && m.residentKb == m.sizeKb) prepared = m;
    ASSERT_TRUE(prepared) << "no segment of both monitors' size is resident";
    const GrabOutcome out = grabber->grabMonitors({});
    ASSERT_TRUE(imageOf(out, idA) && imageOf(out, idB));
    EXPECT_EQ(firstDifference(*imageOf(out, idA), expectedImage(a, testPattern)), "");
    const auto bits = reinterpret_cast<quintptr>(imageOf(out, idA)->constBits());
    EXPECT_TRUE(prepared->from <= bits && bits < prepared->to)
        << "the grab did not read into the prepared segment";
}

// This process's System V segments as the kernel lists them: id, size, how
// many processes have them attached and how much of them is resident.
struct SysvSegment {
    long id = 0, bytes = 0, attached = 0, resident = 0;
};
std::vector<SysvSegment> ownSysvSegments(long atLeastBytes) {
    std::vector<SysvSegment> out;
    QFile list(QStringLiteral("/proc/sysvipc/shm"));
    if (!list.open(QIODevice::ReadOnly)) return out;
    // key shmid perms size cpid lpid nattch uid gid cuid cgid atime dtime ctime rss swap
    for (const QByteArray& line : list.readAll().split('\n').mid(1)) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 15 || f[4].toLong() != long(getpid()) || f[3].toLong() < atLeastBytes) continue;
        out.push_back({f[1].toLong(), f[3].toLong(), f[6].toLong(), f[14].toLong()});
    }
    return out;
}

// What the server may keep of the monitor images' segment after the
// longest quiet spell.
constexpr long kServerKept = 6L << 20;

// The quiet spells after a snip, the longest too: whether the server then
// keeps the monitor images' segment of `bytes` alone, and only a part of it.
bool longestQuietLeavesJustAPartInTheServer(X11ScreenGrabber& grabber, long bytes) {
    grabber.releaseAllBuffers();
    grabber.releaseServerBuffers();
    return test::waitFor([&] {
        const std::vector<SysvSegment> now = ownSysvSegments(bytes);
        return now.size() == 1 && now[0].attached == 1 && now[0].resident <= kServerKept;
    });
}

bool mappedHere(long bytes) {
    const std::vector<SharedMapping> mapped = sharedMappings();
    return std::any_of(mapped.begin(), mapped.end(),
                       [&](const SharedMapping& m) { return m.sizeKb * 1024 >= bytes; });
}

TEST_F(ScreenGrabberX11Test, AfterALongQuietOnlyTheServerKeepsTheImagesSegmentAndTheNextGrabReadsIntoIt) {
    foreign.showPattern(a, testPattern);
    foreign.showPattern(b, testPattern);
    const long bytes = long(a.width()) * a.height() * 4 + long(b.width()) * b.height() * 4;
    grabber->prepareAhead();
    const std::vector<SysvSegment> made = ownSysvSegments(bytes);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].attached, 2) << "this process and the server";

    // The long quiet spell: this process lets go of its side only.
    grabber->releaseAllBuffers();
    ASSERT_TRUE(test::waitFor([&] {
        const std::vector<SysvSegment> now = ownSysvSegments(bytes);
        return now.size() == 1 && now[0].attached == 1;
    })) << "the server did not keep the segment alone";
    EXPECT_EQ(ownSysvSegments(bytes)[0].id, made[0].id);
    EXPECT_FALSE(mappedHere(bytes));

    // The next grab reads into that segment, mapped here again.
    {
        const GrabOutcome out = grabber->grabMonitors({});
        ASSERT_TRUE(imageOf(out, idA) && imageOf(out, idB));
        EXPECT_EQ(firstDifference(*imageOf(out, idA), expectedImage(a, testPattern)), "");
        EXPECT_EQ(firstDifference(*imageOf(out, idB), expectedImage(b, testPattern)), "");
        const std::vector<SysvSegment> now = ownSysvSegments(bytes);
        ASSERT_EQ(now.size(), 1u) << "a fresh segment was made";
        EXPECT_EQ(now[0].id, made[0].id);
        EXPECT_EQ(now[0].attached, 2);
    }

    // The longer quiet spell: the server keeps a few MiB of it, no more,
    // and the next grab reads into that segment again.
    EXPECT_TRUE(longestQuietLeavesJustAPartInTheServer(*grabber, bytes))
        << "the server kept more of the segment, or none";
    const GrabOutcome out = grabber->grabMonitors({});
    ASSERT_TRUE(imageOf(out, idA) && imageOf(out, idB));
    EXPECT_EQ(firstDifference(*imageOf(out, idA), expectedImage(a, testPattern)), "");
    EXPECT_EQ(firstDifference(*imageOf(out, idB), expectedImage(b, testPattern)), "");
    const std::vector<SysvSegment> now = ownSysvSegments(bytes);
    ASSERT_EQ(now.size(), 1u) << "a fresh segment was made";
    EXPECT_EQ(now[0].id, made[0].id);
    EXPECT_GE(now[0].resident, now[0].bytes) << "the read did not fill it again";
}

// A snip after the longest quiet spell: its segment is the one the server
// kept a part of, and what it pins is the screen as it was at the key, also
// with a window of ours on the screen (composed away) and after several
// such spells.
TEST_F(ScreenGrabberX11Test, AfterTheLongestQuietASnipStillReadsTheScreenExactly) {
    foreign.showPattern(a, testPattern);
    foreign.showPattern(b, testPattern);
    const long bytes = long(a.width()) * a.height() * 4 + long(b.width()) * b.height() * 4;
    ASSERT_GT(bytes, kServerKept) << "the layout is too small to show the segment trimmed";
    grabber->prepareAhead();
    const long id = ownSysvSegments(bytes).at(0).id;
    std::unique_ptr<QWidget> ours;
    for (const bool oursShown : {false, true, true}) {
        SCOPED_TRACE(oursShown ? "with a window of ours on A" : "none of ours shown");
        if (oursShown && !ours)
            ours = showOwnWindow(QRect(a.topLeft() + QPoint(120, 90), QSize(500, 320)), Qt::magenta, foreign);
        ASSERT_TRUE(longestQuietLeavesJustAPartInTheServer(*grabber, bytes))
            << "the server kept more of the segment, or none";
        const xcb_window_t parkedA = parkedWindowWithoutBackground(foreign);
        const xcb_window_t parkedB = parkedWindowWithoutBackground(foreign);
        auto shade = std::make_shared<GrabShade>();
        shade->alpha = 0.5;
        shade->windows = {{parkedA, a, {}, {}, {}}, {parkedB, b, {}, {}, {}}};
        GrabRequest request;
        request.shade = shade;
        request.ownWindows = {parkedA, parkedB};
        if (ours) request.ownWindows.push_back(std::uint32_t(ours->winId()));
        {
            const GrabOutcome out = grabber->grabMonitors(request);
            ASSERT_FALSE(out.error);
            EXPECT_TRUE(shade->done);
            ASSERT_TRUE(imageOf(out, idA) && imageOf(out, idB));
            EXPECT_EQ(firstDifference(*imageOf(out, idA), expectedImage(a, testPattern)), "");
            EXPECT_EQ(firstDifference(*imageOf(out, idB), expectedImage(b, testPattern)), "");
            EXPECT_EQ(ownSysvSegments(bytes).at(0).id, id) << "the kept segment was not read into";
        }
        foreign.destroyWindow(parkedA);
        foreign.destroyWindow(parkedB);
        foreign.sync();
    }
}

TEST_F(ScreenGrabberX11Test, EveryMonitorImageHandedOutInPlaceTellsWhenItGoes) {
    foreign.showPattern(a, testPattern);
    std::atomic<int> gone{0};
    grabber->setOnImageGone([&gone] { ++gone; });
    GrabOutcome out = grabber->grabMonitors({});
    ASSERT_EQ(out.images.size(), 2u);
    EXPECT_EQ(gone, 0) << "told while the images live";
    QImage kept = out.images.front().image;
    out = {};
    EXPECT_EQ(gone, 1);
    kept = QImage();
    EXPECT_EQ(gone, 2);
}

}  // namespace
}  // namespace tolva
