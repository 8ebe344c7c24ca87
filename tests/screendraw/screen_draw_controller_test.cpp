/*
 * Runs the screen drawing controller against fakes for displays, capture, windows, input and
 * alerts, and checks what reaches the canvas, the settings, the disk and the user. The fixture
 * builds one controller on shared fakes, and a test normally calls start() before it sends keys,
 * clicks or toolbar actions, since those go to the running canvas. Captures do not finish by
 * themselves: a request is recorded in the fake, and the test answers it by its index, which lets
 * it check the state in between or answer out of order. Results are then read back from the
 * settings, the canvas document, the HUD text and the calls recorded by the fakes.
 */
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "fakes/fake_alert_presenter.h"
#include "fakes/fake_capture_service.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_display_list.h"
#include "platform/fake/fake_global_input_monitor.h"
#include "platform/fake/fake_permission_probe.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/fake/fake_window_list.h"
#include "platform/fake/fake_window_system.h"
#include "screendraw/screen_draw_controller.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "support/permissions_service.h"
#include "support/settings_store.h"

namespace tolva {
namespace {

using Action = ScreenDrawToolbarView::Action;
using K = Action::Kind;

// Sets the kind and the tool alone; the other fields of the action keep their defaults.
Action toolAction(ScreenDrawTool tool) {
    Action a;
    a.kind = K::tool;
    a.tool = tool;
    return a;
}

// Stands in for a successful capture: one plain image per display, one pixel per unit of its
// frame, so the fixture's displays give 400 × 300 and 300 × 200 images.
std::vector<DisplaySnapshot> snapshotsOf(const std::vector<DisplayGeometry>& displays) {
    std::vector<DisplaySnapshot> out;
    for (const DisplayGeometry& d : displays) {
        QImage image(int(d.frame.width()), int(d.frame.height()), QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        out.push_back({d, image});
    }
    return out;
}

// Two displays of different sizes side by side: A 400 × 300 (primary), B
// 300 × 200 to its right, bottoms aligned.
class ScreenDrawControllerTest : public testing::Test {
protected:
    // The probe, the displays and the screenshot folder are set before the controller is built, so
    // it never sees the fakes in their initial state.
    void SetUp() override {
        probe.screenRecording = true;
        permissions.refresh();
        // Comes after refresh(), so whatever the refresh leaves in this flag, the tests start with
        // it off.
        permissions.setScreenRecordingNeedsRelaunch(false);
        displays.setScreenSpace(ScreenSpace(QRect(0, 0, 400, 300)));
        // Y grows upwards in these rectangles, so a visible frame of height 280 leaves out the top
        // 20 units of the primary display. The union of both frames is 700 × 300.
        displays.setDisplays({DisplayGeometry{1, Rect(0, 0, 400, 300), Rect(0, 0, 400, 280), 1},
                              DisplayGeometry{2, Rect(400, 0, 300, 200), Rect(400, 0, 300, 200), 1}});
        // setSettings() takes the whole structure, so the current settings are copied, changed in
        // one field and written back.
        AppSettings s = settings.settings();
        s.screenDraw.screenshotDirectoryPath = shots.path();
        settings.setSettings(s);
        // The data folder does not exist yet inside the temporary directory; saving the drawing
        // has to create it.
        controller = std::make_unique<ScreenDrawController>(ScreenDrawController::Services{
            settings, permissions, dialogs, capture, displays, windowSystem, focus, scheduler, hud,
            dir.filePath(QStringLiteral("data/screen-drawing.json")), &input, &windows});
        // Counts the notifications, so a test can tell a real change of state from a call that
        // changed nothing.
        controller->onChange = [this] { ++changes; };
    }
    // Destroys the controller while the services handed to it are still alive.
    void TearDown() override { controller.reset(); }

    // sendEvent() delivers at once and straight to the canvas, so the result can be checked on the
    // next line and no keyboard focus is needed. Drawing must have been started.
    void key(int k, Qt::KeyboardModifiers mods) {
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(controller->canvas(), &press);
    }
    // Press and release at one point in canvas coordinates, with no move between them. The release
    // reports no buttons held, as Qt does once the last button is up.
    void click(QPointF at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(controller->canvas(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(controller->canvas(), &release);
    }
    // With the pen, a click without a move leaves one stroke, which is enough ink for the tests on
    // saving, undo and clearing.
    void drawDot() { click({20, 20}); }
    const ScreenDrawPreferences& prefs() const { return settings.settings().screenDraw; }

    // Holds the drawing file; screenshots go to a directory of their own, so counting the PNG
    // files there finds nothing else.
    QTemporaryDir dir;
    QTemporaryDir shots;
    // Members are initialised in the order of declaration, and later ones are built from earlier
    // ones: settings needs defaults and scheduler, dialogs needs alerts and focus, permissions
    // needs probe and dialogs. Keep that order when adding a service.
    FakeScheduler scheduler;
    FakeDefaultsStore defaults;
    SettingsStore settings{defaults, scheduler};
    FakeAlertPresenter alerts;
    FakeWindowSystem windowSystem;
    FocusRestorer focus{windowSystem};
    Dialogs dialogs{alerts, focus};
    FakePermissionProbe probe;
    PermissionsService permissions{probe, dialogs, {}};
    FakeDisplayList displays;
    FakeCaptureService capture;
    FakeGlobalInputMonitor input;
    FakeWindowList windows;
    HUD hud{scheduler, [] { return true; }, [] { return QPoint(10, 10); }};
    // Declared after the services it uses, so it would also be destroyed before them without
    // TearDown().
    std::unique_ptr<ScreenDrawController> controller;
    int changes = 0;
};

TEST_F(ScreenDrawControllerTest, TheOverlayCoversTheUnionAndStartAndStopHappenOnce) {
    controller->start();
    ASSERT_TRUE(controller->isActive());
    // 400 + 300 wide, and as high as the taller display.
    EXPECT_EQ(controller->overlay()->geometry(), QRect(0, 0, 700, 300));
    EXPECT_EQ(controller->canvas()->size(), QSize(700, 300));
    EXPECT_TRUE(controller->overlay()->isVisible());
    EXPECT_TRUE(controller->toolbarPanel()->isVisible());
    // Neither a second start nor setting click-through to the value it already has may notify, so
    // the count stays at 1.
    controller->start();
    EXPECT_EQ(changes, 1);
    controller->setClickThrough(false);
    EXPECT_EQ(changes, 1);

    drawDot();
    // A stroke alone has not written the file yet, which shows that the file found below comes
    // from stop().
    EXPECT_FALSE(QFileInfo::exists(controller->store().filePath()));
    controller->stop();
    controller->stop();
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(controller->isActive());
    // Stopping writes the drawing at once; the next start shows it.
    EXPECT_TRUE(QFileInfo::exists(controller->store().filePath()));
    controller->start();
    EXPECT_EQ(controller->canvas()->history().document().strokes.size(), 1);
}

TEST_F(ScreenDrawControllerTest, TheToolbarSitsAtTheTopOfTheVisibleFrameAndYieldsToNarrowDisplays) {
    // Centred: (1600 − 600) / 2 = 500. The bar is 46 high and keeps 12 from the top edge, so its
    // lower edge is at 842.
    EXPECT_EQ(ScreenDrawController::toolbarFrame(Rect(0, 0, 1600, 900), 600),
              Rect(500, 900 - 46 - 12, 600, 46));
    // A bar of 600 does not fit in 500, so it shrinks to 500 − 2 × 12 = 476 and starts at 100 + 12
    // = 112.
    EXPECT_EQ(ScreenDrawController::toolbarFrame(Rect(100, 0, 500, 400), 600), Rect(112, 400 - 58, 476, 46));
}

TEST_F(ScreenDrawControllerTest, WithoutACompositorTheOverlayWaitsForTheFrozenDisplays) {
    windowSystem.compositor = false;
    controller->start();
    // The screen as it shows under the overlay: pins and panels stay in it.
    EXPECT_TRUE(capture.displaysCalls.empty());
    ASSERT_EQ(capture.underOverlaysCalls.size(), 1);
    EXPECT_FALSE(controller->overlay()->isVisible());
    // The overlay becomes visible with this answer and not before, and the captured image becomes
    // the canvas backdrop.
    capture.answerUnderOverlays(0, snapshotsOf(displays.displays()));
    EXPECT_TRUE(controller->overlay()->isVisible());
    EXPECT_TRUE(controller->canvas()->hasBackdrop());
}

TEST_F(ScreenDrawControllerTest, ToolbarChoicesWriteTheSettings) {
    controller->start();
    Action color;
    color.kind = K::color;
    color.color = AnnotationColor::palette[4];
    color.colorIndex = 4;
    controller->perform(color);
    EXPECT_EQ(prefs().colorIndex, 4);
    EXPECT_EQ(controller->canvas()->penColor(), AnnotationColor::palette[4]);

    // The picked-colour swatch does nothing before a colour was picked.
    controller->perform(Action{K::customColor});
    EXPECT_FALSE(prefs().usesCustomColor);
    // Calls the canvas callback directly, as if a colour had been picked. It both stores the
    // colour and switches to it.
    controller->canvas()->onPickColor(AnnotationColor{0.1, 0.2, 0.3, 1});
    EXPECT_EQ(prefs().customColor, (AnnotationColor{0.1, 0.2, 0.3, 1}));
    EXPECT_TRUE(prefs().usesCustomColor);
    // Choosing from the palette turns the custom colour off but does not forget it, so the swatch
    // can bring the same colour back below.
    controller->perform(color);
    EXPECT_FALSE(prefs().usesCustomColor);
    controller->perform(Action{K::customColor});
    EXPECT_TRUE(prefs().usesCustomColor);
    EXPECT_EQ(controller->canvas()->penColor(), (AnnotationColor{0.1, 0.2, 0.3, 1}));

    Action width;
    width.kind = K::width;
    width.value = 30;
    controller->perform(width);
    EXPECT_EQ(prefs().penWidth, 30);
    // The setting keeps the 30 that was asked for, while the canvas holds the pen down to 24.
    EXPECT_EQ(controller->canvas()->penWidth(), 24);
    Action size;
    size.kind = K::textSize;
    size.value = 36;
    controller->perform(size);
    EXPECT_EQ(prefs().textFontSize, 36);
    EXPECT_EQ(controller->canvas()->textFontSize(), 36);
}

// Pen choices changed elsewhere (the settings window) while drawing reach the
// running canvas and its toolbar; a note being typed keeps the colour it was
// started with and takes the new text size.
TEST_F(ScreenDrawControllerTest, PenChoicesChangedInTheSettingsReachTheRunningDrawing) {
    // Must be harmless while drawing is off, and must not start it.
    controller->applyPreferences();  // nothing while drawing is off
    EXPECT_FALSE(controller->isActive());
    controller->start();
    // Remembered now, because the pen colour changes while the note is open and the finished note
    // is compared with this one.
    const AnnotationColor startColor = controller->canvas()->penColor();
    controller->perform(toolAction(ScreenDrawTool::text));
    // With the text tool a click opens an editor at that point instead of drawing.
    click({50, 60});
    ASSERT_TRUE(controller->canvas()->textEditor());

    // Only the text size: the note stays open and takes it.
    AppSettings s = settings.settings();
    // The same copy is changed again further down, so the text size of 36 stays in force through
    // the later steps.
    s.screenDraw.textFontSize = 36;
    settings.setSettings(s);
    controller->applyPreferences();
    EXPECT_EQ(controller->canvas()->textFontSize(), 36);
    ASSERT_TRUE(controller->canvas()->textEditor());
    // Gives the note some text, so that there is something to keep when the editor closes.
    QTest::keyClicks(controller->canvas()->textEditor(), QStringLiteral("note"));

    s.screenDraw.colorIndex = 4;
    s.screenDraw.usesCustomColor = false;
    s.screenDraw.penWidth = 11;
    settings.setSettings(s);
    // If the drawing had started with this palette colour, the check on the note's colour could
    // not tell the old pen from the new one.
    ASSERT_NE(AnnotationColor::palette[4], startColor);
    controller->applyPreferences();
    EXPECT_EQ(controller->canvas()->penColor(), AnnotationColor::palette[4]);
    EXPECT_EQ(controller->canvas()->penWidth(), 11);
    // The new pen closes the editor, and the text goes into the document in the colour it was
    // started with.
    EXPECT_FALSE(controller->canvas()->textEditor());
    ASSERT_EQ(controller->canvas()->history().document().texts.size(), 1);
    EXPECT_EQ(controller->canvas()->history().document().texts[0].color, startColor);
    const ScreenDrawToolbarView& toolbar = *controller->toolbar();
    // Compares each button with its expected state, so a button left selected by mistake fails as
    // well as a missing selection.
    for (const ScreenDrawColorButton* b : toolbar.colorButtons())
        EXPECT_EQ(b->isSelected(), b->colorIndex() == 4);
    for (const ScreenDrawWidthButton* b : toolbar.widthButtons())
        EXPECT_EQ(b->isSelected(), b->widthValue() == 11);
    EXPECT_EQ(toolbar.textSizeButton()->currentText(), QStringLiteral("36 pt"));

    // A picked colour in use wins over the palette.
    s.screenDraw.customColor = AnnotationColor{0.1, 0.2, 0.3, 1};
    // colorIndex is still 4 here, so this shows which of the two choices takes precedence.
    s.screenDraw.usesCustomColor = true;
    settings.setSettings(s);
    controller->applyPreferences();
    EXPECT_EQ(controller->canvas()->penColor(), (AnnotationColor{0.1, 0.2, 0.3, 1}));
    EXPECT_TRUE(toolbar.customColorButton()->isSelected());
}

TEST_F(ScreenDrawControllerTest, DrawingKeysClearUndoAndStop) {
    controller->start();
    drawDot();
    key(Qt::Key_Backspace, Qt::MetaModifier);  // without Alt: passed on
    EXPECT_FALSE(controller->canvas()->history().document().isEmpty());
    key(Qt::Key_Backspace, Qt::MetaModifier | Qt::AltModifier);
    EXPECT_TRUE(controller->canvas()->history().document().isEmpty());
    EXPECT_EQ(hud.message(), QStringLiteral("Drawing cleared"));
    // Clearing is one step in the history: undo brings the dot back, and redo with Shift clears it
    // again.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(controller->canvas()->history().document().isEmpty());
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(controller->canvas()->history().document().isEmpty());
    key(Qt::Key_Escape, {});
    EXPECT_FALSE(controller->isActive());
}

TEST_F(ScreenDrawControllerTest, ColourToolsCaptureEachTimeAndFallBackToThePen) {
    controller->start();
    // Captures are counted from here, so the test does not depend on whether start() made any
    // itself.
    const std::size_t before = capture.displaysCalls.size();
    // The ruler does not need the colours of the screen, so it asks for no capture.
    controller->perform(toolAction(ScreenDrawTool::ruler));
    EXPECT_EQ(capture.displaysCalls.size(), before);
    // Two colour tools in a row make two requests, although the first is still unanswered.
    controller->perform(toolAction(ScreenDrawTool::eyedropper));
    controller->perform(toolAction(ScreenDrawTool::inspector));
    ASSERT_EQ(capture.displaysCalls.size(), before + 2);
    EXPECT_EQ(hud.message(), QStringLiteral("Preparing color tools…"));
    // The older answer is dropped; the newer one is used.
    capture.answerDisplays(before, snapshotsOf(displays.displays()));
    EXPECT_TRUE(controller->canvas()->inspectionSnapshots().empty());
    // A failed capture leaves the colour tool without pixels to read, so the controller goes back
    // to the pen and shows one alert.
    capture.answerDisplays(before + 1, CaptureError::captureFailed(QStringLiteral("boom")));
    EXPECT_EQ(controller->canvas()->tool(), ScreenDrawTool::pen);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].message, QStringLiteral("Could not prepare the color tools"));

    // Withdrawn without a refresh() from the test; the controller still has to notice. It alerts
    // and returns to the pen without asking for a capture.
    probe.screenRecording = false;
    controller->perform(toolAction(ScreenDrawTool::eyedropper));
    EXPECT_EQ(controller->canvas()->tool(), ScreenDrawTool::pen);
    EXPECT_EQ(alerts.shown.size(), 2);
    EXPECT_EQ(capture.displaysCalls.size(), before + 2);
}

TEST_F(ScreenDrawControllerTest, TheScreenshotIsSavedOnceUnderTheNextFreeName) {
    controller->start();
    drawDot();
    const std::size_t before = capture.displaysCalls.size();
    key(Qt::Key_S, Qt::ControlModifier);
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);  // ignored while the first runs
    ASSERT_EQ(capture.displaysCalls.size(), before + 1);
    // The save completes within this call, so the file and the HUD text can be checked right after
    // it.
    capture.answerDisplays(before, snapshotsOf(displays.displays()));
    const QStringList files = QDir(shots.path()).entryList({QStringLiteral("*.png")});
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(hud.message(), QStringLiteral("Screenshot saved to ") + files.front());
    // Twice the 700 × 300 union in each direction, although the captured images have one pixel per
    // unit.
    EXPECT_EQ(QImage(QDir(shots.path()).filePath(files.front())).size(), QSize(1400, 600));

    // The first save is finished, so the shortcut works again and makes the request at index
    // before + 1. When it fails, the drawing must survive.
    key(Qt::Key_S, Qt::ControlModifier);
    capture.answerDisplays(before + 1, CaptureError::captureFailed(QStringLiteral("no server")));
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].message, QStringLiteral("Could not save the screenshot"));
    EXPECT_FALSE(controller->canvas()->history().document().isEmpty());
}

TEST_F(ScreenDrawControllerTest, TheToolbarsSaveButtonSavesTheScreenshot) {
    controller->start();
    drawDot();
    const std::size_t before = capture.displaysCalls.size();
    // Takes the same path as the shortcut: the saving state is on until the capture is answered.
    controller->toolbar()->saveButton()->invoke();
    EXPECT_TRUE(controller->isSavingScreenshot());
    ASSERT_EQ(capture.displaysCalls.size(), before + 1);
    capture.answerDisplays(before, snapshotsOf(displays.displays()));
    EXPECT_EQ(QDir(shots.path()).entryList({QStringLiteral("*.png")}).size(), 1);
}

// In click-through a click reaches the window under the pointer; that window
// gets the focus as well, unless it is ours, not a document window, hidden,
// or already in front. Only clicks in click-through count.
TEST_F(ScreenDrawControllerTest, AClickInClickThroughGivesTheWindowUnderItTheFocus) {
    // Inside "over", which spans x 50 to 250 and y 200 to 300, and outside "elsewhere", which
    // starts at x 300.
    const QPoint pointer(100, 250);  // below the toolbar
    const auto window = [](std::uint32_t id, std::int64_t pid, QRectF frame,
                           ListedWindow::Kind kind = ListedWindow::Kind::normal, bool hidden = false) {
        ListedWindow w;
        w.id = id;
        w.pid = pid;
        w.className = QStringLiteral("App%1").arg(id);
        w.frame = frame;
        w.kind = kind;
        w.hidden = hidden;
        return w;
    };
    const QRectF over(50, 200, 200, 100), elsewhere(300, 0, 100, 100);
    // Windows are listed from the top down; "front" is the window in front before the click and
    // "activated" the one expected to get the focus, if any. A hidden window is skipped and the
    // search goes on to window 3, but a window of ours or a panel ends it: window 3 below gets
    // nothing, because the click did not reach it.
    const struct {
        const char* name;
        std::vector<ListedWindow> windows;
        std::optional<std::uint32_t> front;
        std::optional<std::uint32_t> activated;
    } cases[] = {
        {"the topmost window under the pointer",
         {window(1, 7, elsewhere), window(2, 7, over), window(3, 8, over)},
         1,
         2},
        {"a hidden window is passed over",
         {window(2, 7, over, ListedWindow::Kind::normal, true), window(3, 8, over)},
         {},
         3},
        {"a window of ours keeps its own focus",
         {window(2, FakeWindowSystem::kOwnPid, over), window(3, 8, over)},
         {},
         {}},
        {"a panel is not given the focus",
         {window(2, 7, over, ListedWindow::Kind::dock), window(3, 8, over)},
         {},
         {}},
        {"the window in front already has it", {window(2, 7, over)}, 2, {}},
        {"nothing under the pointer", {window(1, 7, elsewhere)}, {}, {}},
    };
    QCursor::setPos(pointer);
    // Some platforms ignore setPos(). Stopping here keeps that from looking like a wrong choice of
    // window.
    ASSERT_EQ(QCursor::pos(), pointer);
    controller->start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        windows.windows = c.windows;
        // Also checks that the previous row left the monitor stopped.
        EXPECT_FALSE(input.isRunning());  // not in click-through
        controller->setClickThrough(true);
        // Cleared after click-through is switched on, so that what is counted comes from the
        // events sent below.
        windowSystem.activated.clear();
        windowSystem.frontmost.reset();
        if (c.front) windowSystem.frontmost = RunningApplication{*c.front, 7, QString()};
        // The monitor reports keys too, and a key press must not move the focus.
        input.send(IGlobalInputMonitor::EventKind::keyDown);
        EXPECT_TRUE(windowSystem.activated.empty());
        input.send(IGlobalInputMonitor::EventKind::buttonDown);
        if (c.activated) {
            ASSERT_EQ(windowSystem.activated.size(), 1);
            EXPECT_EQ(windowSystem.activated[0].window, *c.activated);
        } else {
            EXPECT_TRUE(windowSystem.activated.empty());
        }
        controller->setClickThrough(false);
        EXPECT_FALSE(input.isRunning());
    }
}

TEST_F(ScreenDrawControllerTest, AMissingScreenshotFolderFallsBackToTheDesktop) {
    AppSettings s = settings.settings();
    // Nothing creates this folder. The setting changes after the controller was built, so the path
    // has to be looked up when it is asked for.
    s.screenDraw.screenshotDirectoryPath = dir.filePath(QStringLiteral("nowhere"));
    settings.setSettings(s);
    EXPECT_TRUE(controller->screenshotFolder().endsWith(QStringLiteral("Desktop")));
}

// The overlay stands outside the window manager, so it takes the keyboard
// itself once it is on the screen: at the start, and when clicks stop
// passing through; never while they pass, even when they started to before
// it showed.
TEST_F(ScreenDrawControllerTest, TheOverlayTakesTheKeyboardOnTheScreenButNotWhileClicksPassThrough) {
    // Counts activations of the overlay's own window, so one of another window, such as the
    // toolbar panel, does not distort the result.
    const auto focusesOfOverlay = [this] {
        return std::count(windowSystem.ownActivations.begin(), windowSystem.ownActivations.end(),
                          controller->overlay()->windowHandle());
    };
    controller->start();
    // The keyboard is taken once the window is exposed, so the test waits for that and then lets
    // pending events run before it counts.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->overlay()));
    QCoreApplication::processEvents();
    EXPECT_EQ(focusesOfOverlay(), 1);
    controller->setClickThrough(true);
    controller->setClickThrough(false);
    // Switching click-through on adds nothing; switching it off adds one, from 1 to 2.
    EXPECT_EQ(focusesOfOverlay(), 2);
    controller->stop();

    windowSystem.ownActivations.clear();
    controller->start();
    // Set before the overlay is exposed: the focus due on exposure must then be left out, hence
    // the count of 0.
    controller->setClickThrough(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->overlay()));
    QCoreApplication::processEvents();
    EXPECT_EQ(focusesOfOverlay(), 0);
}

TEST_F(ScreenDrawControllerTest, ClickThroughLetsInputPassAndAToolEndsIt) {
    controller->start();
    controller->setClickThrough(true);
    EXPECT_TRUE(controller->isClickThrough());
    // Read from the native window's flags, which decide whether input goes through to the windows
    // below.
    EXPECT_TRUE(controller->overlay()->windowHandle()->flags() & Qt::WindowTransparentForInput);
    // One for the start and one for click-through.
    EXPECT_EQ(changes, 2);
    // A drawing tool is of no use while the canvas gets no input, so choosing one switches
    // click-through off.
    controller->perform(toolAction(ScreenDrawTool::line));
    EXPECT_FALSE(controller->isClickThrough());
    EXPECT_FALSE(controller->overlay()->windowHandle()->flags() & Qt::WindowTransparentForInput);
    EXPECT_EQ(controller->canvas()->tool(), ScreenDrawTool::line);
}

TEST_F(ScreenDrawControllerTest, ADisplayChangeEndsDrawingAndKeepsTheInk) {
    controller->start();
    drawDot();
    // Removes display B, so the running overlay no longer matches the screen.
    displays.setDisplays({DisplayGeometry{1, Rect(0, 0, 400, 300), Rect(0, 0, 400, 280), 1}});
    EXPECT_FALSE(controller->isActive());
    controller->start();
    // The new start measures the displays again and finds 400 × 300, with the stroke from before
    // still there.
    EXPECT_EQ(controller->canvas()->size(), QSize(400, 300));
    EXPECT_EQ(controller->canvas()->history().document().strokes.size(), 1);
}

}  // namespace
}  // namespace tolva
