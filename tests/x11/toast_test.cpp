// x11-layouts: side stacked-below
//
// The toast on a real X server with two monitors: it appears at the top of the
// monitor under the pointer, above a floating pin window, and never takes the
// focus from the program the user works in.
#include <memory>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/own_windows.h"
#include "platform/qt_scheduler.h"
#include "platform/x11/x11_window_system.h"
#include "support/foreign_window.h"
#include "support/hud.h"

namespace tolva {
namespace {

QScreen* screenNamed(const QString& name) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name) return s;
    return nullptr;
}

void movePointer(QPoint p) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"),
                                                            QString::number(p.x()), QString::number(p.y())}),
              0);
}

bool isOverrideRedirect(std::uint32_t window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* r = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool result = r && r->override_redirect;
    std::free(r);
    xcb_disconnect(c);
    return result;
}

// The root's children from bottom to top; a managed window counts as its
// frame, the child of the root that holds it.
std::vector<std::uint32_t> stackingOrder() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* r = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    std::vector<std::uint32_t> order(xcb_query_tree_children(r),
                                     xcb_query_tree_children(r) + r->children_len);
    std::free(r);
    xcb_disconnect(c);
    return order;
}

std::uint32_t topLevelAncestor(std::uint32_t window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::uint32_t current = window;
    for (;;) {
        auto* r = xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr);
        if (!r) break;
        const std::uint32_t parent = r->parent;
        std::free(r);
        if (parent == root || parent == 0) break;
        current = parent;
    }
    xcb_disconnect(c);
    return current;
}

class ToastX11Test : public ::testing::Test {
protected:
    X11WindowSystem windowSystem;
    QtScheduler scheduler;
    HUD hud{scheduler, [this] { return windowSystem.compositorRunning(); }};
};

TEST_F(ToastX11Test, AppearsOnTheMonitorUnderThePointerWithoutTakingTheFocus) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    auto other = test::ForeignWindow::spawn(QStringLiteral("Editor"));
    ASSERT_TRUE(other);
    ASSERT_EQ(test::activeWindow(), other->window());
    const std::uint32_t focusBefore = test::inputFocusWindow();

    // A floating pin that the toast has to stay above.
    QWidget pin(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    pin.setAttribute(Qt::WA_ShowWithoutActivating);
    pin.setGeometry(QRect(QPoint(0, 0), QSize(1, 1)));

    for (const char* name : {"B", "A"}) {
        SCOPED_TRACE(name);
        QScreen* screen = screenNamed(QString::fromLatin1(name));
        ASSERT_TRUE(screen);
        const QRect g = screen->geometry();
        movePointer(g.center());
        pin.setGeometry(QRect(g.center().x() - 200, g.top(), 400, 200));
        pin.show();
        ASSERT_TRUE(test::waitUntil([&] { return pin.windowHandle()->isExposed(); }));

        hud.show(QStringLiteral("Pinned to %1").arg(QString::fromLatin1(name)), 30, 0.18);
        ASSERT_TRUE(test::waitUntil([&] { return hud.panelWidget()->windowHandle()->isExposed(); }));
        const QRect toast = hud.panelGeometry();
        EXPECT_TRUE(g.contains(toast)) << "toast on the wrong monitor";
        EXPECT_EQ(toast.top(), screen->availableGeometry().top() + 18);
        EXPECT_LE(std::abs(toast.center().x() - g.center().x()), 1);

        const std::uint32_t toastWindow = std::uint32_t(hud.panelWidget()->winId());
        EXPECT_TRUE(isOverrideRedirect(toastWindow));
        const auto ours = OwnWindows::visible();
        EXPECT_NE(std::find(ours.begin(), ours.end(), toastWindow), ours.end())
            << "captures would show the toast";
        const auto order = stackingOrder();
        const auto toastAt = std::find(order.begin(), order.end(), toastWindow);
        const auto pinAt =
            std::find(order.begin(), order.end(), topLevelAncestor(std::uint32_t(pin.winId())));
        ASSERT_NE(toastAt, order.end());
        ASSERT_NE(pinAt, order.end());
        EXPECT_GT(toastAt - order.begin(), pinAt - order.begin()) << "toast below the pin";

        // Clicking where the toast is reaches what lies below it, and the
        // program in front keeps the keyboard.
        QCoreApplication::processEvents();
        EXPECT_EQ(test::activeWindow(), other->window());
        EXPECT_EQ(test::inputFocusWindow(), focusBefore);
        EXPECT_FALSE(QGuiApplication::focusWindow());
    }
    hud.hide();
    EXPECT_TRUE(test::waitUntil([&] { return !hud.isOnScreen(); }));
    const auto ours = OwnWindows::visible();
    EXPECT_EQ(std::find(ours.begin(), ours.end(), std::uint32_t(hud.panelWidget()->winId())), ours.end());
}

TEST_F(ToastX11Test, IsInputTransparent) {
    hud.show(QStringLiteral("Click through me"), 30, 0.18);
    ASSERT_TRUE(test::waitUntil([&] { return hud.panelWidget()->windowHandle()->isExposed(); }));
    // The toast's input shape is empty: the X server reports no rectangles.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const QPoint inside = hud.panelGeometry().center();
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    movePointer(inside);
    auto* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    ASSERT_TRUE(pointer);
    EXPECT_NE(pointer->child, hud.panelWidget()->winId()) << "the pointer is over the toast for X";
    std::free(pointer);
    xcb_disconnect(c);
}

// A toast whose window another program destroyed (`xdotool windowclose`,
// behind the toolkit's back) takes no later toast with it: the next one
// shows in a window of its own.
TEST_F(ToastX11Test, TheNextToastShowsOnceAnotherProgramDestroyedTheWindow) {
    hud.show(QStringLiteral("Pinned to A"), 30, 0.18);
    ASSERT_TRUE(test::waitUntil([&] { return hud.panelWidget()->windowHandle()->isExposed(); }));
    QPointer<QWidget> first = hud.panelWidget();
    const std::uint32_t firstWindow = std::uint32_t(first->winId());
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"windowclose", QString::number(firstWindow)}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !first; })) << "the toast's dead window is kept";

    hud.show(QStringLiteral("Pinned to B"), 30, 0.18);
    ASSERT_TRUE(test::waitUntil([&] { return hud.panelWidget()->windowHandle()->isExposed(); }));
    const std::uint32_t second = std::uint32_t(hud.panelWidget()->winId());
    EXPECT_NE(second, firstWindow);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, second), nullptr);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->map_state, XCB_MAP_STATE_VIEWABLE);
    std::free(attributes);
    xcb_disconnect(c);
}

}  // namespace
}  // namespace tolva
