/*
 * Drives the window manager through fakes, from capturing a window to placing it, and checks its
 * requests, its reports and where the window ends up. A capture yields a target holding the window
 * and its original frame, and applyPlacement then works on that target. The mover logs the
 * requests, and its respond hook lets a test play a window manager that answers in its own way.
 * Frames given to the manager have y growing upward; the mover's have it growing downward from the
 * top of the primary display. Failures surface as a status, a stored error or a permission
 * request.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_alert_presenter.h"
#include "placement/window_manager.h"
#include "platform/fake/fake_display_list.h"
#include "platform/fake/fake_permission_probe.h"
#include "platform/fake/fake_window_mover.h"
#include "platform/fake/fake_window_system.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/permissions_service.h"

namespace tolva {
namespace {

constexpr std::uint32_t kWindow = 77;
// The primary display is 1000 × 800; its panel takes 20 points at the top.
const DisplayGeometry kPrimary{1, Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 780), 1};
const DisplayGeometry kRight{2, Rect(1000, 0, 1280, 1024), Rect(1000, 0, 1280, 1024), 1};

// Being separate from the test fixture, it lets table tests build a fresh rig for each row.
// Members are wired to those declared above them, so their order matters: the manager comes after
// permissions, windowSystem, mover and displays. The callbacks capture this, so a rig must not be
// copied or moved.
struct WindowManagerTestRig {
    WindowManagerTestRig() {
        probe.accessibility = true;
        probe.screenRecording = true;
        displays.setDisplays({kPrimary, kRight});
        windowSystem.frontmost = RunningApplication{kWindow, 900, QStringLiteral("Editor")};
        mover.windows[kWindow] = {QRectF(100, 100, 400, 300)};
        manager.onStatus = [this](const QString& s) { statuses.push_back(s); };
        manager.onPermissionRequired = [this] { ++permissionRequests; };
    }

    // ASSERT macros cannot be used in a function that returns a value, so a failed capture is
    // recorded and the test goes on with an empty target.
    PlacementTarget capture() {
        auto target = manager.capturePlacementTarget();
        EXPECT_TRUE(target);
        return target.value_or(PlacementTarget{});
    }
    // Window-list space of the frame written in screen space.
    static QRectF listSpace(const Rect& r) { return QRectF(r.minX(), 800 - r.maxY(), r.width(), r.height()); }

    FakePermissionProbe probe;
    FakeWindowSystem windowSystem;
    FakeAlertPresenter presenter;
    FocusRestorer focus{windowSystem};
    Dialogs dialogs{presenter, focus, [](const QUrl&) { return true; }};
    PermissionsService permissions{probe, dialogs, {}};
    FakeDisplayList displays;
    FakeWindowMover mover;
    WindowManager manager{permissions, windowSystem, mover, displays};
    std::vector<QString> statuses;
    int permissionRequests = 0;
};

class WindowManagerTest : public ::testing::Test, public WindowManagerTestRig {};

TEST_F(WindowManagerTest, CapturesTheFocusedWindowWithItsFrameInScreenSpace) {
    const PlacementTarget target = capture();
    EXPECT_EQ(target.window.window, kWindow);
    EXPECT_EQ(target.appName, QStringLiteral("Editor"));
    // Listed at y = 100 with a height of 300, the window has its bottom at 800 - 100 - 300 = 400.
    EXPECT_EQ(target.originalFrame, Rect(100, 400, 400, 300));
    EXPECT_FALSE(manager.takeLastError());

    // No name: "the app".
    windowSystem.frontmost->name.clear();
    EXPECT_EQ(capture().appName, QStringLiteral("the app"));
}

TEST_F(WindowManagerTest, CaptureFailuresReportWhyThroughTheRightChannel) {
    const struct {
        const char* story;
        std::function<void(WindowManagerTestRig&)> arrange;
        QString status;
        std::optional<QString> error;
        int permissionRequests;
    } cases[] = {
        {"no frontmost program", [](WindowManagerTestRig& t) { t.windowSystem.frontmost.reset(); },
         QStringLiteral("No window is focused."), std::nullopt, 0},
        {"ourselves in front",
         [](WindowManagerTestRig& t) { t.windowSystem.frontmost->pid = FakeWindowSystem::kOwnPid; },
         QStringLiteral("Tarnwick is frontmost. Focus another app's window first."), std::nullopt, 0},
        {"a panel in front", [](WindowManagerTestRig& t) { t.windowSystem.frontmost->window = 5; },
         QStringLiteral("Editor has no focused window."), std::nullopt, 0},
        {"no window manager and no grant",
         [](WindowManagerTestRig& t) {
             // A missing window manager alone reads as no focused window, as the next row shows.
             // Without the grant, a permission request takes the place of that status.
             t.mover.windowManagerRuns = false;
             t.probe.accessibility = false;
         },
         QString(), std::nullopt, 1},
        {"no window manager, grant held", [](WindowManagerTestRig& t) { t.mover.windowManagerRuns = false; },
         QStringLiteral("Editor has no focused window."), std::nullopt, 0},
        {"no displays", [](WindowManagerTestRig& t) { t.displays.setDisplays({}); },
         QStringLiteral("No displays are available."), std::nullopt, 0},
        {"frame unreadable", [](WindowManagerTestRig& t) { t.mover.windows[kWindow].readable = false; },
         QString(), QStringLiteral("The window's position could not be read."), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        WindowManagerTestRig t;
        c.arrange(t);
        EXPECT_FALSE(t.manager.capturePlacementTarget());
        // An empty status in a row means that no message may arrive, not that an empty one does.
        if (c.status.isEmpty())
            EXPECT_TRUE(t.statuses.empty());
        else
            EXPECT_EQ(t.statuses, std::vector<QString>{c.status});
        EXPECT_EQ(t.manager.takeLastError(), c.error);
        EXPECT_EQ(t.permissionRequests, c.permissionRequests);
        EXPECT_EQ(t.mover.count("pos") + t.mover.count("size"), 0);
    }
}

TEST_F(WindowManagerTest, MissingPermissionStopsCaptureAndPlacementAndAsksForIt) {
    const PlacementTarget target = capture();
    probe.accessibility = false;
    EXPECT_FALSE(manager.capturePlacementTarget());
    manager.applyPlacement(Rect(0, 0, 500, 780), target);
    // The grant is checked again on each call: one request comes from the capture, the other from
    // applyPlacement, although its target was captured while the grant was held.
    EXPECT_EQ(permissionRequests, 2);
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(mover.count("pos") + mover.count("size"), 0);
    EXPECT_FALSE(manager.takeLastError());
}

TEST_F(WindowManagerTest, WritesTheFrameInOneRequestAndChecksItOnceTheWindowManagerSettled) {
    const Rect zone(0, 0, 500, 780);  // the left half of the primary display
    // A frame passes within two points, or when short by less than a step plus those two. In the
    // 20-point row, x = 0 lands at 20, so the second request asks for 0 - 20 = -20 and lands at 0.
    // In the 8-point row the shortfall reaches 6 + 2: 500 lands at 492, the second request asks
    // for 508 and gets it, which is 8 too wide, and the placement fails.
    const struct {
        const char* story;
        QSizeF increments;
        QSizeF shortBy;  // how much smaller than asked the window lands
        double offset;   // how far right of where it was asked every request lands
        std::vector<std::string> requests;
        bool placed;
    } cases[] = {
        {"exact", {1, 1}, {0, 0}, 0, {"frame 0,20 500,780"}, true},
        {"two points off passes", {1, 1}, {0, 0}, 2, {"frame 0,20 500,780"}, true},
        // A window manager that takes the corner for the client's: the
        // second request asks that much further.
        {"twenty points off is asked again, corrected", {1, 1}, {0, 0}, 20,
         {"frame 0,20 500,780", "frame -20,20 500,780"}, true},
        {"a terminal short by less than its cell", {6, 13}, {5, 12}, 0, {"frame 0,20 500,780"}, true},
        {"a terminal short by more than a cell and the tolerance", {6, 13}, {8, 0}, 0,
         {"frame 0,20 500,780", "frame 0,20 508,780"}, false},
        {"short by three points without steps", {1, 1}, {3, 0}, 0, {"frame 0,20 500,780", "frame 0,20 503,780"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        WindowManagerTestRig t;
        t.mover.windows[kWindow].increments = c.increments;
        t.mover.respond = [&](std::uint32_t, FakeWindowMover::Window& w, const QRectF& asked) {
            // The window already has the asked frame here, so these lines only bend the result.
            // The shortfall applies just to a 500 × 780 request; a corrected, larger one is met in
            // full and overshoots.
            if (asked.size() == QSizeF(500, 780)) w.frame.setSize(asked.size() - c.shortBy);
            w.frame.translate(c.offset, 0);
        };
        const PlacementTarget target = t.capture();
        t.manager.applyPlacement(zone, target);
        EXPECT_EQ(t.manager.takeLastError().has_value(), !c.placed);
        std::vector<std::string> requests;
        for (const std::string& line : t.mover.log)
            if (line.rfind("frame", 0) == 0) requests.push_back(line);
        EXPECT_EQ(requests, c.requests) << "position and size in one request";
        EXPECT_EQ(t.mover.log.at(1), "settle") << "read back once the window manager settled";
        EXPECT_EQ(t.mover.count("pos") + t.mover.count("size") > 0, !c.placed) << "put back only on failure";
    }
}

TEST_F(WindowManagerTest, AWindowAlreadyThereIsNotWritten) {
    // This is the requested frame in list space, so there is neither a request nor a wait for
    // settling.
    mover.windows[kWindow].frame = QRectF(0, 20, 500, 780);
    manager.applyPlacement(Rect(0, 0, 500, 780), capture());
    EXPECT_FALSE(manager.takeLastError());
    EXPECT_TRUE(mover.log.empty());
}

TEST_F(WindowManagerTest, AWindowThatRefusesTheSizeGoesBackSizeFirstAndTheErrorNamesIt) {
    const QRectF original(100, 100, 400, 300);
    // The window manager moves it, the program keeps its size.
    mover.respond = [&](std::uint32_t, FakeWindowMover::Window& w, const QRectF& asked) {
        // The position is obeyed and the size is not, so the window ends up moved and has to be
        // put back once the attempts are used up.
        w.frame = QRectF(asked.topLeft(), original.size());
    };
    manager.applyPlacement(Rect(0, 0, 500, 780), capture());
    EXPECT_EQ(
        manager.takeLastError(),
        QStringLiteral("Editor did not accept the new frame. Some apps (Electron, Java, full-screen windows) "
                       "refuse to be resized by other apps."));
    EXPECT_EQ(mover.count("frame"), WindowFrameWriter::kAttempts);
    // The size goes back before the position, each settled before the next.
    const std::vector<std::string> tail(mover.log.end() - 4, mover.log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"size 400,300", "settle", "pos 100,100", "settle"}));
    EXPECT_EQ(mover.windows[kWindow].frame, original);
}

TEST_F(WindowManagerTest, AWindowTheWindowManagerKeepsInPlaceIsNamedAsTiled) {
    const QRectF original(100, 100, 400, 300);
    // The request is accepted but the window stays where it was. That unchanged frame tells a
    // tiled window from one that only refuses the size, and it ends the attempts after the first.
    mover.respond = [&](std::uint32_t, FakeWindowMover::Window& w, const QRectF&) { w.frame = original; };
    manager.applyPlacement(Rect(0, 0, 500, 780), capture());
    EXPECT_EQ(manager.takeLastError(),
              QStringLiteral("The window manager keeps this window of Editor where it is; a tiling window "
                             "manager does so with the windows it tiles. Make the window floating to place it."));
    // Asking again would change nothing, and nothing moved that needs putting back.
    EXPECT_EQ(mover.log, (std::vector<std::string>{"frame 0,20 500,780", "settle"}));
}

TEST_F(WindowManagerTest, NothingIsRestoredWhenNoWriteWasAccepted) {
    const PlacementTarget target = capture();
    // Here the request itself is refused. The frame is unchanged too, yet the general refusal text
    // applies and not the one about tiling.
    mover.windows[kWindow].acceptsWrites = false;
    manager.applyPlacement(Rect(0, 0, 500, 780), target);
    const auto error = manager.takeLastError();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith(QStringLiteral("Editor did not accept the new frame.")));
    EXPECT_EQ(mover.count("pos") + mover.count("size"), 0);
}

TEST_F(WindowManagerTest, AWindowThatClosedDuringThePlacementFailsWithTheRefusalText) {
    const PlacementTarget target = capture();
    // The window goes after the capture, which needs it to read the original frame.
    mover.windows.erase(kWindow);
    manager.applyPlacement(Rect(0, 0, 500, 780), target);
    const auto error = manager.takeLastError();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith(QStringLiteral("Editor did not accept the new frame.")));
}

TEST_F(WindowManagerTest, ZonesBelowEightyBySixtyAreRefusedBeforeAnyWrite) {
    const PlacementTarget target = capture();
    manager.applyPlacement(Rect(0, 0, 80, 60), target);
    // 80 × 60 is the smallest size accepted, and it lands at y = 800 - 60 = 740.
    EXPECT_EQ(mover.windows[kWindow].frame, QRectF(0, 740, 80, 60));
    EXPECT_TRUE(statuses.empty());
    mover.log.clear();
    for (const Rect& small : {Rect(0, 0, 79.9, 60), Rect(0, 0, 80, 59.9)}) {
        manager.applyPlacement(small, target);
        EXPECT_FALSE(manager.takeLastError());
    }
    EXPECT_TRUE(mover.log.empty());
    // One message for each refused size: 79.9 is too narrow, 59.9 too low. Such a refusal is a
    // status, not a stored error.
    EXPECT_EQ(statuses, std::vector<QString>(2, QStringLiteral("That region is too small for a window.")));
}

TEST_F(WindowManagerTest, AMaximisedWindowStepsThroughTheHalfOnTheTargetsSide) {
    // Maximised on the primary display's visible frame; it refuses the
    // target until it has been at the half on the target's side.
    mover.windows[kWindow].frame = listSpace(kPrimary.visibleFrame);
    bool stepped = false;
    // The target's middle, 600 + 200 = 800, lies right of the display's middle at 500, so the
    // right half is the expected stop on the way.
    const QRectF step = listSpace(Rect(500, 0, 500, 780));
    mover.respond = [&](std::uint32_t, FakeWindowMover::Window& w, const QRectF& asked) {
        // Only the size of the half display gets it out of its maximised state.
        if (asked.size() == step.size()) stepped = true;
        // stepped is set before this test, so the request for the half takes effect itself.
        // Requests before it snap back to the maximised frame, and later ones are obeyed.
        if (!stepped) w.frame = listSpace(kPrimary.visibleFrame);
    };
    const Rect target(600, 400, 400, 380);  // the top right quarter
    manager.applyPlacement(target, capture());
    EXPECT_FALSE(manager.takeLastError());
    EXPECT_TRUE(stepped);
    EXPECT_EQ(mover.windows[kWindow].frame, listSpace(target));
}

TEST(WindowManagerSteppingStone, IsTheHalfOfTheVisibleFrameOnTheTargetsSideAtLeast160Wide) {
    const auto context = [](Rect visible) {
        return WindowDisplayContext{{DisplayGeometry{1, visible, visible, 1}}, visible.height()};
    };
    // A current frame up to 3 points off the visible one still counts as maximised, 5 points short
    // does not, and a target 3 points away counts as reached. The middles choose the side: a
    // target centred at 500 of 1000 is not right of it, so the left half is used. A width of 250
    // halves to 125, is raised to 160 and runs from 125 to 285, past the edge. 1001 halves to
    // 500.5 and becomes 501.
    const struct {
        const char* story;
        Rect visible;
        Rect current;
        Rect target;
        std::optional<Rect> step;
    } cases[] = {
        {"1000 wide, target right", Rect(0, 0, 1000, 800), Rect(2, 1, 997, 803), Rect(700, 0, 300, 300),
         Rect(500, 0, 500, 800)},
        {"1000 wide, target left", Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 800), Rect(0, 0, 300, 300),
         Rect(0, 0, 500, 800)},
        {"target centred is not right", Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 800), Rect(400, 0, 200, 200),
         Rect(0, 0, 500, 800)},
        {"250 wide", Rect(0, 0, 250, 800), Rect(0, 0, 250, 800), Rect(200, 0, 50, 100),
         Rect(125, 0, 160, 800)},
        {"odd width rounds half away", Rect(0, 0, 1001, 800), Rect(0, 0, 1001, 800), Rect(0, 0, 100, 100),
         Rect(0, 0, 501, 800)},
        {"not maximised", Rect(0, 0, 1000, 800), Rect(0, 0, 995, 800), Rect(0, 0, 300, 300), std::nullopt},
        {"already at the target", Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 800), Rect(3, 3, 1000, 797),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        EXPECT_EQ(WindowManager::maximizedIntermediate(c.current, c.target, context(c.visible)), c.step);
    }
    // An empty context has no display whose visible frame could be compared, so there is no step.
    EXPECT_FALSE(WindowManager::maximizedIntermediate(Rect(0, 0, 10, 10), Rect(0, 0, 5, 5), {}));
}

TEST(WindowDisplayContextTest, ThePrimaryHeightIsThatOfTheDisplayAtTheOrigin) {
    const DisplayGeometry atOrigin{1, Rect(0, 0, 1600, 900), Rect(0, 0, 1600, 900), 1};
    const DisplayGeometry elsewhere{2, Rect(-1280, 0, 1280, 1024), Rect(-1280, 0, 1280, 1024), 1};
    // The display at (0, 0) wins although it is listed second. The flip between upward and
    // downward y depends on this height.
    EXPECT_EQ(WindowDisplayContext::current({elsewhere, atOrigin})->primaryScreenHeight, 900);
    DisplayGeometry shifted = atOrigin;
    shifted.frame.origin.x = 10;
    // Ten points off in x and no display is at the origin any more; the height is then 1024, that
    // of the display listed first.
    EXPECT_EQ(WindowDisplayContext::current({elsewhere, shifted})->primaryScreenHeight, 1024);
    EXPECT_FALSE(WindowDisplayContext::current({}));
    DisplayGeometry flat = atOrigin;
    flat.frame.size.height = 0;
    // A height of zero gives no context at all, even for a display at the origin.
    EXPECT_FALSE(WindowDisplayContext::current({flat}));
}

}  // namespace
}  // namespace tolva
