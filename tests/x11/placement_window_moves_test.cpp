// x11-layouts: side stacked
// x11-wms: openbox fluxbox i3
// Window writes through the window manager: a real foreign window moved into
// every default zone of both displays, read back by an independent reader
// (the window list's frame of the top-level ancestor), under openbox,
// fluxbox (with its tool bar along the primary display's bottom) and i3 (no
// frame extents, a bar on each display; the foreign windows float, one
// titled "Tiled…" is tiled).
#include <cstdlib>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "core/placement_preferences.h"
#include "platform/x11/x11_permission_probe.h"
#include "x11/support/foreign_window.h"
#include "x11/support/window_frames.h"
#include "x11/support/x11_window_manager_stack.h"
#include "x11/support/x_client_window.h"

namespace tolva::test {
namespace {

// Each case spawns a window in another program, makes it active and captures it as a target, then
// hands `manager` a frame for that target. The capture must come first: applyPlacement() works on
// the captured target, whose original frame is also what the refusal cases compare against.
// Refusals are read from takeLastError() and status texts are gathered in `statuses`, while the
// outcome is judged by frameOf(), which does not ask `manager`. Cases that hold only under some
// window managers look at TOLVA_X11_WM and skip under the others.
class PlacementWindowMovesTest : public ::testing::Test, protected X11WindowManagerStack<X11PermissionProbe> {
protected:
    PlacementWindowMovesTest() {
        manager.onStatus = [this](const QString& s) { statuses.push_back(s); };
    }

    // Empty while the window has no managed frame to report, so callers check the result before
    // reading it, and captureFocused() polls it as its sign that the window is managed.
    std::optional<Rect> frameOf(std::uint32_t window) { return managedFrame(window, displays); }
    static bool within(const Rect& a, const Rect& b, double tolerance) {
        return framesWithin(a, b, tolerance);
    }
    // Gives nothing if the activation fails, if the wait runs out or if `manager` finds no target.
    // Only the last case records a failure here, with the statuses and error that explain it, so
    // callers still assert on the result.
    std::optional<PlacementTarget> captureFocused(const ForeignWindow& w) {
        if (!activateWithXdotool(w.window())) return std::nullopt;
        // Active, and managed with its decorations (openbox lists a window
        // once it has framed it).
        if (!waitUntil([&] { return activeWindow() == w.window() && frameOf(w.window()); }))
            return std::nullopt;
        // Asked only after the wait above, because the capture takes whichever window is in front
        // at that moment.
        auto target = manager.capturePlacementTarget();
        // ADD_FAILURE rather than an ASSERT macro: those return without a value, which a function
        // returning an optional cannot do.
        if (!target)
            ADD_FAILURE() << "no target: " << statuses.size() << " "
                          << (statuses.empty() ? std::string() : statuses.back().toStdString()) << " "
                          << manager.takeLastError().value_or(QString()).toStdString();
        return target;
    }
    // Asks the window manager to maximise the window by the EWMH client message to the root
    // window. It returns without waiting for the window manager to act, so the caller has to poll
    // the frame.
    void setMaximized(std::uint32_t window) {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const auto atom = [c](const char* name) { return internAtom(c, name); };
        xcb_client_message_event_t m;
        // Clears the fields not set below, such as the last data word, so that no stack bytes are
        // sent.
        std::memset(&m, 0, sizeof m);
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = window;
        m.type = atom("_NET_WM_STATE");
        m.data.data32[0] = 1;  // add
        // One message carries both directions; sent apart, the window would pass through a state
        // maximised in one direction only.
        m.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
        m.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        // The EWMH source indication: 2 marks the request as a direct user action, as from a
        // pager, rather than one from an ordinary application.
        m.data.data32[3] = 2;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // The event goes to clients that selected either of these masks on the root window, which
        // is how the window manager receives it.
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&m));
        // The reply itself is not used. Waiting for it flushes the queue and shows that the server
        // has handled the event sent before it, so disconnecting cannot lose the message.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
    }

    // Texts from onStatus in order of arrival; googletest builds a new fixture for each test, so
    // it starts empty.
    std::vector<QString> statuses;
};

TEST_F(PlacementWindowMovesTest, EveryDefaultZoneOfEveryDisplayTakesTheFrameWithinOnePixel) {
    auto window = ForeignWindow::spawn(QStringLiteral("Placed window"), QRect(300, 250, 420, 260));
    ASSERT_TRUE(window);
    const std::vector<DisplayGeometry> all = displays.displays();
    ASSERT_EQ(all.size(), 2u);
    for (const DisplayGeometry& display : all) {
        for (const PlacementZone& zone : PlacementPreferences::defaultZones()) {
            SCOPED_TRACE(
                QStringLiteral("display %1, %2").arg(display.id).arg(zone.slot.rawValue()).toStdString());
            const Rect frame = zone.rect.frame(display.visibleFrame);
            // Captured anew for each zone, since the same window has been moved by the round
            // before.
            const auto target = captureFocused(*window);
            ASSERT_TRUE(target);
            EXPECT_EQ(target->window.window, window->window());
            EXPECT_EQ(target->appName, QStringLiteral("TolvaForeign"));
            manager.applyPlacement(frame, *target);
            EXPECT_FALSE(manager.takeLastError());
            const auto landed = frameOf(window->window());
            ASSERT_TRUE(landed);
            EXPECT_TRUE(within(*landed, frame, 1)) << landed->minX() << "," << landed->minY() << " "
                                                   << landed->width() << "x" << landed->height();
        }
    }
    // Checked once after all the rounds: neither a capture nor a placement may have reported a
    // status.
    EXPECT_TRUE(statuses.empty());
}

// An unset variable gives a null string, which equals none of the names compared with it, so such
// a run takes the paths for no particular window manager.
QString windowManager() { return QString::fromLocal8Bit(std::getenv("TOLVA_X11_WM")); }

TEST_F(PlacementWindowMovesTest, EachDisplaysWorkAreaLeavesOutOnlyTheDocksOnIt) {
    const std::vector<DisplayGeometry> all = displays.displays();
    ASSERT_EQ(all.size(), 2u);
    for (const DisplayGeometry& d : all) {
        SCOPED_TRACE(d.id);
        // fluxbox's tool bar lies along the bottom of the primary display and
        // reserves no strut; i3's bar lies along the bottom of each display.
        const bool bar = (windowManager() == QStringLiteral("fluxbox") && d.id == all.front().id) ||
                         windowManager() == QStringLiteral("i3");
        if (bar) {
            // With a frame 1080 high and a bar of 30, the work area is 1050: below 1080 and above
            // 1020. Y grows upwards in these rectangles, so an equal maxY means that the top edge
            // has not moved and the bar was taken off the bottom.
            EXPECT_LT(d.visibleFrame.height(), d.frame.height());
            EXPECT_GT(d.visibleFrame.height(), d.frame.height() - 60);
            EXPECT_EQ(d.visibleFrame.maxY(), d.frame.maxY());
        } else {
            EXPECT_EQ(d.visibleFrame, d.frame);
        }
    }
}

TEST_F(PlacementWindowMovesTest, AWindowSizedInCellsLandsWithinOneCellOfTheZone) {
    // A terminal's cell: the window manager keeps the client at whole cells.
    const QSize cell(7, 13);
    // 490 by 325 is 70 by 25 whole cells, so the window starts at a size its own increments allow.
    // The empty QSize stands in the place of the minimum size.
    auto window = ForeignWindow::spawn(QStringLiteral("Terminal-like window"), QRect(200, 150, 490, 325),
                                       QSize(), cell);
    ASSERT_TRUE(window);
    // One capture serves every placement below, so the target must stay usable after the window
    // has moved.
    const auto target = captureFocused(*window);
    ASSERT_TRUE(target);
    for (const DisplayGeometry& display : displays.displays()) {
        for (PlacementSlot slot : {PlacementSlot::right, PlacementSlot::topLeft}) {
            SCOPED_TRACE(QStringLiteral("display %1, %2").arg(display.id).arg(slot.rawValue()).toStdString());
            const Rect zone = PlacementPreferences().zone(slot)->rect.frame(display.visibleFrame);
            manager.applyPlacement(zone, *target);
            EXPECT_FALSE(manager.takeLastError());
            const auto landed = frameOf(window->window());
            ASSERT_TRUE(landed);
            // Inside the zone, at its top-left corner, short by less than a cell.
            EXPECT_NEAR(landed->minX(), zone.minX(), 1);
            EXPECT_NEAR(landed->maxY(), zone.maxY(), 1);
            EXPECT_LE(landed->width(), zone.width() + 1);
            // Leaving decorations aside, a zone 960 wide holds 137 cells of 7, or 959, and the
            // bound is 952. A zone 540 high holds 41 cells of 13, or 533, against a bound of 526.
            // The extra 1 is the rounding tolerance used elsewhere.
            EXPECT_GT(landed->width(), zone.width() - cell.width() - 1);
            EXPECT_LE(landed->height(), zone.height() + 1);
            EXPECT_GT(landed->height(), zone.height() - cell.height() - 1);
        }
    }
}

TEST_F(PlacementWindowMovesTest, AWindowATilingWindowManagerTilesIsRefusedNamingTheWindowManager) {
    if (windowManager() != QStringLiteral("i3")) GTEST_SKIP() << "only a tiling window manager tiles";
    auto window = ForeignWindow::spawn(QStringLiteral("Tiled window"));
    ASSERT_TRUE(window);
    const auto target = captureFocused(*window);
    ASSERT_TRUE(target);
    const DisplayGeometry primary = displays.displays().front();
    manager.applyPlacement(PlacementPreferences().zone(PlacementSlot::topLeft)->rect.frame(primary.visibleFrame),
                           *target);
    EXPECT_EQ(manager.takeLastError(),
              QStringLiteral("The window manager keeps this window of TolvaForeign where it is; a tiling window "
                             "manager does so with the windows it tiles. Make the window floating to place it."));
    // Compared with the frame from the capture, so the refused write must leave no lasting change.
    const auto frame = frameOf(window->window());
    ASSERT_TRUE(frame);
    EXPECT_TRUE(within(*frame, target->originalFrame, 1)) << "left in its tile";
}

TEST_F(PlacementWindowMovesTest, AMaximisedWindowIsRestoredAndThenPlaced) {
    if (windowManager() == QStringLiteral("i3")) GTEST_SKIP() << "i3 does not maximise windows";
    auto window = ForeignWindow::spawn(QStringLiteral("Maximised window"), QRect(100, 100, 500, 400));
    ASSERT_TRUE(window);
    setMaximized(window->window());
    const DisplayGeometry primary = displays.displays().front();
    // The capture below must see the window already maximised, otherwise the case would only test
    // a plain move. The tolerance of 4 is wider than the 1 used for placements, as this only
    // establishes the starting state.
    ASSERT_TRUE(waitUntil([&] {
        const auto f = frameOf(window->window());
        return f && within(*f, primary.visibleFrame, 4);
    })) << "the window manager maximised the window";
    const auto target = captureFocused(*window);
    ASSERT_TRUE(target);
    const Rect topRight =
        PlacementPreferences().zone(PlacementSlot::topRight)->rect.frame(primary.visibleFrame);
    // The test never clears the maximised state itself; that is left to applyPlacement().
    manager.applyPlacement(topRight, *target);
    EXPECT_FALSE(manager.takeLastError());
    const auto landed = frameOf(window->window());
    ASSERT_TRUE(landed);
    EXPECT_TRUE(within(*landed, topRight, 1)) << landed->minX() << "," << landed->minY() << " " << landed->width()
                                              << "x" << landed->height() << " for " << topRight.minX() << ","
                                              << topRight.minY() << " " << topRight.width() << "x"
                                              << topRight.height();
}

TEST_F(PlacementWindowMovesTest, AWindowTooLargeForTheZoneIsPutBackAndNamed) {
    // fluxbox and i3 size a window below its minimum when another program
    // asks: the window is then placed, and said to be.
    if (windowManager() == QStringLiteral("fluxbox") || windowManager() == QStringLiteral("i3"))
        GTEST_SKIP() << "this window manager does not keep a window's minimum size";
    // The starting size equals the minimum, so any smaller frame goes against the window's size
    // hints.
    auto window =
        ForeignWindow::spawn(QStringLiteral("Large minimum"), QRect(150, 120, 700, 600), QSize(700, 600));
    ASSERT_TRUE(window);
    const auto target = captureFocused(*window);
    ASSERT_TRUE(target);
    const DisplayGeometry primary = displays.displays().front();
    const Rect quarter =
        PlacementPreferences().zone(PlacementSlot::bottomLeft)->rect.frame(primary.visibleFrame);
    // Guards the premise: a work area 1080 high gives a quarter of 540, which a minimum of 600
    // cannot fit. On a display tall enough for the quarter to reach 600, height would no longer
    // force a refusal.
    ASSERT_LT(quarter.height(), 600);
    manager.applyPlacement(quarter, *target);
    EXPECT_EQ(
        manager.takeLastError(),
        QStringLiteral("TolvaForeign did not accept the new frame. Some apps (Electron, Java, full-screen "
                       "windows) refuse to be resized by other apps."));
    // Polled rather than read once, so the window may still be on its way back when
    // applyPlacement() returns.
    ASSERT_TRUE(waitUntil([&] {
        const auto f = frameOf(window->window());
        return f && within(*f, target->originalFrame, 1);
    })) << "back where it was";
}

TEST_F(PlacementWindowMovesTest, AWindowThatClosesBeforeTheWriteGivesTheRefusalText) {
    auto window = ForeignWindow::spawn(QStringLiteral("Closing window"));
    ASSERT_TRUE(window);
    const auto target = captureFocused(*window);
    ASSERT_TRUE(target);
    // Quitting after the capture leaves a target that names a window whose program has been told
    // to end.
    window->quit();
    const DisplayGeometry primary = displays.displays().front();
    manager.applyPlacement(PlacementPreferences().zone(PlacementSlot::left)->rect.frame(primary.visibleFrame),
                           *target);
    const auto error = manager.takeLastError();
    ASSERT_TRUE(error);
    // Only the opening sentence is compared, so the advice after it may differ.
    EXPECT_TRUE(error->startsWith(QStringLiteral("TolvaForeign did not accept the new frame.")));
}

TEST_F(PlacementWindowMovesTest, OurOwnWindowInFrontIsNeverTheTarget) {
    QWidget own;
    own.setWindowTitle(QStringLiteral("Ours"));
    own.resize(300, 200);
    own.show();
    // The native window must exist before its id can be handed to xdotool.
    ASSERT_TRUE(waitUntil([&] { return own.windowHandle() && own.windowHandle()->winId() != 0; }));
    ASSERT_TRUE(activateWithXdotool(std::uint32_t(own.winId())));
    // Without this wait the capture could come back empty merely because nothing was active yet,
    // or find another window.
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == std::uint32_t(own.winId()); }));
    EXPECT_FALSE(manager.capturePlacementTarget());
    // Comparing the whole vector also shows that the refusal is reported exactly once.
    EXPECT_EQ(statuses, std::vector<QString>{
                            QStringLiteral("Tarnwick is frontmost. Focus another app's window first.")});
}

}  // namespace
}  // namespace tolva::test
