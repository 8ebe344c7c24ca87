// x11-layouts: side
//
// A floating panel on a real X server with a window manager: it stays above
// another application's window, lets clicks through to it when asked, and
// follows a drag of its content made with xdotool.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QThread>

#include "common/floating_snip_panel.h"
#include "common/window_drag_gesture.h"
#include "platform/screen_space.h"
#include "x11/support/xdotool.h"

namespace tolva {
namespace {

using test::args;
using test::xdotool;

// Each test overlaps two windows: a plain xcb window on a connection of its own, and the panel
// under test in this process. xdotool makes the input, and the outcome is read from both sides:
// the content widget counts the presses Qt delivers, the foreign window those the server sends it.
// Stacking and position are asked of the server, with the two flat colours telling which window is
// on top at a pixel. The fixture activates and raises the foreign window before each test, so the
// panel has to show above it in spite of that.
constexpr QRgb kPanelColor = 0xffd02020;
// Has no alpha because it goes to the server as a raw pixel and is compared with screenPixel(),
// which returns 24 bits. kPanelColor is masked for the same comparison: 0xffd02020 becomes
// 0xd02020.
constexpr uint32_t kForeignColor = 0x2040d0;

// An ordinary window of another X client (its own connection), which records
// the button presses it receives.
class ForeignWindow {
public:
    explicit ForeignWindow(QRect area) {
        c_ = xcb_connect(nullptr, nullptr);
        // xcb_connect returns an object even when it fails, and that object must still be
        // disconnected. Leaving here keeps window_ at 0, so ok() is false while the destructor
        // still releases the connection.
        if (xcb_connection_has_error(c_)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen->root;
        window_ = xcb_generate_id(c_);
        // The values must follow the order of their mask bits, back pixel before event mask. The
        // structure events bring the MapNotify that mapped() waits for.
        const uint32_t values[] = {kForeignColor,
                                   XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root_, int16_t(area.x()), int16_t(area.y()),
                          uint16_t(area.width()), uint16_t(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        // Ask the window manager to keep the requested position.
        uint32_t hints[18] = {};
        hints[0] = 1 | 2;  // USPosition | USSize
        hints[1] = uint32_t(area.x());
        hints[2] = uint32_t(area.y());
        hints[3] = uint32_t(area.width());
        hints[4] = uint32_t(area.height());
        // Set before the map request, because a window manager reads the hints when it takes the
        // window on.
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        xcb_map_window(c_, window_);
        // poll() only reads, so without this flush the requests could stay in xcb's buffer and the
        // window would never appear.
        xcb_flush(c_);
    }
    ~ForeignWindow() {
        if (c_) xcb_disconnect(c_);
    }

    bool ok() const { return c_ && !xcb_connection_has_error(c_) && window_; }
    xcb_window_t id() const { return window_; }

    // Reads what has arrived; true once the window is mapped.
    void poll() {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
            // The top bit marks an event sent by another client; masking it off leaves the plain
            // event type.
            switch (ev->response_type & 0x7f) {
                case XCB_BUTTON_PRESS:
                    ++presses_;
                    break;
                case XCB_MAP_NOTIFY:
                    mapped_ = true;
                    break;
            }
            // xcb allocates each event with malloc and leaves freeing it to the caller.
            free(ev);
        }
    }
    int presses() {
        poll();
        return presses_;
    }
    bool mapped() {
        poll();
        return mapped_;
    }

    // The colour on the screen at a desktop pixel.
    uint32_t screenPixel(QPoint p) {
        // Reading the root window includes the windows shown over it, so the pixel is that of
        // whichever window is on top there.
        auto cookie =
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(p.x()), int16_t(p.y()), 1, 1, ~0u);
        xcb_get_image_reply_t* reply = xcb_get_image_reply(c_, cookie, nullptr);
        // No 24-bit colour equals this value, so a failed read keeps a wait going instead of
        // matching.
        if (!reply) return 0xffffffff;
        uint32_t pixel = 0;
        const uint8_t* data = xcb_get_image_data(reply);
        // Takes the bytes as blue, green and red and drops the fourth: d0 40 20 gives 0x2040d0.
        // This relies on 32-bit pixels with the lowest byte first.
        if (xcb_get_image_data_length(reply) >= 4) pixel = uint32_t(data[0] | data[1] << 8 | data[2] << 16);
        free(reply);
        return pixel;
    }

    // Where the server has the panel's window now, in desktop pixels.
    QPoint rootPosition(xcb_window_t w) {
        // Translating the window's own origin gives its place on the desktop even when a window
        // manager has put it inside a frame. A failed request gives (0, 0).
        auto cookie = xcb_translate_coordinates(c_, w, root_, 0, 0);
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(c_, cookie, nullptr);
        if (!reply) return {};
        const QPoint p(reply->dst_x, reply->dst_y);
        free(reply);
        return p;
    }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
    int presses_ = 0;
    bool mapped_ = false;
};

class SolidContent : public QWidget {
public:
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor::fromRgba(kPanelColor)); }
    // The base handler is not called, so the press stays accepted and does not go on to the parent
    // widget.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class FloatingSnipPanelX11Test : public testing::Test {
protected:
    void SetUp() override {
        foreign = std::make_unique<ForeignWindow>(QRect(200, 200, 500, 400));
        ASSERT_TRUE(foreign->ok());
        ASSERT_TRUE(QTest::qWaitFor([&] { return foreign->mapped(); }, 5000));

        // In desktop pixels the panel lies wholly inside the foreign window: x 300 to 600 within
        // 200 to 700, y 250 to 450 within 200 to 600. A click that passes through it therefore
        // lands on the foreign window.
        panel =
            std::make_unique<FloatingSnipPanel>(ScreenSpace::current().toModel(QRect(300, 250, 300, 200)));
        content = new SolidContent;
        panel->setContentView(content);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        // The foreign application comes to the front, as after a click on it.
        ASSERT_TRUE(xdotool(args({"windowactivate", foreign->id()})));
        ASSERT_TRUE(xdotool(args({"windowraise", foreign->id()})));
        // This point is in the foreign window but left of the panel (250 < 300), so it shows that
        // the foreign window is painted without depending on the stacking under test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return foreign->screenPixel({250, 250}) == kForeignColor; }, 5000));
    }

    std::unique_ptr<ForeignWindow> foreign;
    std::unique_ptr<FloatingSnipPanel> panel;
    SolidContent* content = nullptr;
};

TEST_F(FloatingSnipPanelX11Test, StaysAboveAndLetsClicksThroughWhenAsked) {
    const QPoint overlap(450, 350);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return foreign->screenPixel(overlap) == (kPanelColor & 0xffffff); }, 5000))
        << "the panel shows above the active foreign window";

    ASSERT_TRUE(xdotool(args({"mousemove", overlap.x(), overlap.y(), "click", 1})));
    EXPECT_TRUE(QTest::qWaitFor([&] { return content->presses == 1; }, 5000));
    EXPECT_EQ(foreign->presses(), 0) << "the panel took the click";

    // Changing a widget's window flags can make Qt create a new native window; the same id
    // afterwards shows that the switch kept this one.
    const WId before = panel->winId();
    panel->setClickThrough(true);
    ASSERT_TRUE(xdotool(args({"mousemove", overlap.x() + 5, overlap.y(), "click", 1})));
    EXPECT_TRUE(QTest::qWaitFor([&] { return foreign->presses() == 1; }, 5000))
        << "the click reached the window below";
    EXPECT_EQ(content->presses, 1);
    EXPECT_EQ(panel->winId(), before);
    EXPECT_EQ(foreign->screenPixel(overlap), kPanelColor & 0xffffff) << "still shown above";

    panel->setClickThrough(false);
    ASSERT_TRUE(xdotool(args({"mousemove", overlap.x(), overlap.y() + 5, "click", 1})));
    EXPECT_TRUE(QTest::qWaitFor([&] { return content->presses == 2; }, 5000));
    EXPECT_EQ(foreign->presses(), 1);
}

QString xprop(WId window, const char* property) {
    QProcess p;
    p.start(QStringLiteral("xprop"),
            {QStringLiteral("-id"), QString::number(window), QLatin1String(property)});
    // The result is not checked: if xprop fails or is late, the text is empty or partial and the
    // caller's contains() checks fail.
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(FloatingSnipPanelX11Test, IsOnEveryDesktopAndOutOfTheTaskBar) {
    const QString state = xprop(panel->winId(), "_NET_WM_STATE");
    EXPECT_TRUE(state.contains(QLatin1String("_NET_WM_STATE_ABOVE"))) << state.toStdString();
    EXPECT_TRUE(state.contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR"))) << state.toStdString();
    EXPECT_TRUE(state.contains(QLatin1String("_NET_WM_STATE_SKIP_PAGER"))) << state.toStdString();
    // Openbox has no sticky state; it shows a window on every desktop by
    // this desktop number.
    const QString desktop = xprop(panel->winId(), "_NET_WM_DESKTOP");
    EXPECT_TRUE(desktop.contains(QLatin1String("4294967295"))) << desktop.toStdString();
}

TEST_F(FloatingSnipPanelX11Test, MovesWithADragOfItsContent) {
    WindowDragGesture gesture(content, [](QPointF) { return true; });
    const QPoint start = panel->pos();
    ASSERT_TRUE(xdotool(args({"mousemove", 450, 350, "mousedown", 1, "mousemove", 500, 380, "mousemove", 570,
                              420, "mouseup", 1})));
    // The pointer goes from (450, 350) to (570, 420), which is 120 right and 70 down. The same
    // point is expected of Qt and of the server, so the test counts on a display scale of one.
    const QPoint expected = start + QPoint(120, 70);
    EXPECT_TRUE(QTest::qWaitFor([&] { return foreign->rootPosition(panel->winId()) == expected; }, 5000))
        << "server position " << foreign->rootPosition(panel->winId()).x() << ", "
        << foreign->rootPosition(panel->winId()).y();
    EXPECT_EQ(panel->pos(), expected);
    EXPECT_EQ(content->presses, 0) << "the drag's press never reached the content";
    EXPECT_EQ(foreign->presses(), 0);
}

}  // namespace
}  // namespace tolva
