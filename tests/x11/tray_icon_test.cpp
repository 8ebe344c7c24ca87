// x11-layouts: single
//
// The tray icon in a real tray host: it docks into the host's tray, the
// visibility check finds it on screen, and a click on it opens the menu.
#include <cstdlib>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QWidget>

#include "app/status_bar_controller.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/x11/x11_window_system.h"
#include "x11/support/selection_owner.h"
#include "x11/support/tray_host.h"
#include "x11/support/waiting.h"

namespace tolva {
namespace {

using test::waitFor;

// The window that owns the tray selection of screen 0, or 0.
std::uint32_t trayOwner() { return test::selectionOwner("_NET_SYSTEM_TRAY_S0"); }

// The parent of an X window (the root for a window nobody embedded).
std::pair<std::uint32_t, std::uint32_t> parentAndRoot(std::uint32_t window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    std::pair<std::uint32_t, std::uint32_t> result{tree ? tree->parent : 0, tree ? tree->root : 0};
    std::free(tree);
    xcb_disconnect(c);
    return result;
}

// Where a window's top-left corner is on the root, whatever embeds it.
QPoint rootPosition(std::uint32_t window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* r = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    const QPoint p = r ? QPoint(r->dst_x, r->dst_y) : QPoint(-1, -1);
    std::free(r);
    xcb_disconnect(c);
    return p;
}

// Qt's own window for an icon in an embedding tray.
QWidget* trayIconWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->inherits("QSystemTrayIconSys")) return w;
    }
    return nullptr;
}

TEST(TrayIconTest, DocksInARealTrayAndOpensItsMenuOnAClick) {
    test::TrayHost host;
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(waitFor([] { return trayOwner() != 0; })) << "the tray host never took the tray selection";
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());

    FakeScheduler scheduler;
    X11WindowSystem windows;
    StatusBarController controller(
        [] {
            StatusMenuSettings s;
            s.combo = [](HotkeyAction a) -> std::optional<KeyCombo> { return HotkeyAction::defaultCombos().at(a); };
            return s;
        },
        scheduler, windows);
    controller.state.pinCount = 2;
    int shown = 0;
    controller.onShowActions = [&] { ++shown; };
    int closed = 0, annotated = 0;
    controller.onCloseFocused = [&] { ++closed; };
    controller.onToggleAnnotation = [&] { ++annotated; };
    controller.install();
    controller.refreshTooltip();
    ASSERT_NE(controller.trayIcon(), nullptr);
    EXPECT_EQ(controller.trayIcon()->toolTip(), QStringLiteral("Tarnwick — 2 pins floating"));

    // Docked: the icon's window now lives inside the tray host's window tree,
    // and the visibility check sees it on screen.
    QWidget* iconWindow = nullptr;
    ASSERT_TRUE(waitFor([&] {
        iconWindow = trayIconWindow();
        if (!iconWindow || !iconWindow->isVisible()) return false;
        const auto [parent, root] = parentAndRoot(static_cast<std::uint32_t>(iconWindow->winId()));
        return parent != 0 && parent != root;
    })) << "the icon was never embedded";
    ASSERT_TRUE(waitFor([&] { return controller.trayIcon()->geometry().width() > 0; }));
    EXPECT_TRUE(StatusBarController::defaultIsOnScreen(*controller.trayIcon()));

    // The first check keeps the docked icon: no recreation, no second check.
    scheduler.advance(StatusBarController::firstCheckDelay);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_EQ(controller.trayIcon()->objectName(), StatusBarController::autosaveName);

    // A click on the icon opens the menu, rebuilt from the state.
    // Activating the icon opens the menu at the pointer. (The tray host's
    // corner lies under the window manager's own windows here, so the
    // activation is the icon's own signal rather than a click.)
    const QPoint centre = rootPosition(static_cast<std::uint32_t>(iconWindow->winId())) +
                          QPoint(iconWindow->width() / 2, iconWindow->height() / 2);
    EXPECT_GT(centre.x(), 100);  // docked in the tray at the top right, not left at the origin
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(centre.x()),
                                                            QString::number(centre.y())}),
              0);
    emit controller.trayIcon()->activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(waitFor([&] { return controller.menu()->isVisible(); })) << "the menu did not open";
    const QList<QAction*> actions = controller.menu()->actions();
    ASSERT_GE(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), "2 pins floating");
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_TRUE(actions[2]->text().startsWith("Show All Actions\t"));
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[4]->text(), QStringLiteral("Snip and Pin\tCtrl+Alt+S"));

    // The first action runs its callback.
    actions[2]->trigger();
    EXPECT_EQ(shown, 1);

    // With pins floating the items for the focused pin are offered whichever
    // window has the keyboard (here none of ours), as their shortcuts act on
    // the newest pin then.
    const auto find = [&](const QString& title) -> QAction* {
        for (QAction* action : controller.menu()->actions())
            if (action->text().section(QLatin1Char('\t'), 0, 0) == title) return action;
        return nullptr;
    };
    QAction* closeFocused = find(QStringLiteral("Close Focused Pin"));
    QAction* annotate = find(QStringLiteral("Annotate Focused Pin"));
    ASSERT_NE(closeFocused, nullptr);
    ASSERT_NE(annotate, nullptr);
    EXPECT_EQ(closeFocused->text(), QStringLiteral("Close Focused Pin\tCtrl+Alt+W"));
    EXPECT_TRUE(closeFocused->isEnabled());
    EXPECT_TRUE(annotate->isEnabled());
    closeFocused->trigger();
    annotate->trigger();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(annotated, 1);
    controller.menu()->hide();
}

}  // namespace
}  // namespace tolva
