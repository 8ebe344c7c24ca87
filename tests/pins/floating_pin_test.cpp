/*
 * Exercises a real FloatingPin, with its panel, canvas and toolbar, in faked surroundings: a clock
 * moved by hand, scripted dialogs, a recording registry and changeable settings. A test adjusts
 * settings or services first where a new pin must pick them up, then makes the pin, sends it
 * commands or Qt events, and checks its state together with what the fakes recorded. Save dialogs,
 * alerts, text readings and live frames stay pending until the test answers them, so changes or a
 * close in between can be tried. The last tests put a FloatController in the recording registry's
 * place.
 */
#include <deque>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QRegion>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QWindow>

#include "common/floating_snip_panel.h"
#include "common/i_screen_capture_service.h"
#include "common/image_exporter.h"
#include "common/pin_closure_button.h"
#include "core/annotation_flattener.h"
#include "fakes/fake_ocr_service.h"
#include "pins/float_controller.h"
#include "pins/floating_pin.h"
#include "pins/pin_canvas_view.h"
#include "pins/pin_content_view.h"
#include "pins/pin_toolbar_view.h"
#include "pins/pin_test_services.h"
#include "harness/test_environment.h"
#include "platform/x11/x11_window_destroy_watch.h"

namespace tolva {
namespace {

using test::PinTestServices;

// Stands in for the owner of the pins and acts on nothing. A pin that asks to be closed therefore
// stays open, which lets a test tell the request from the close itself.
class RecordingRegistry : public IPinRegistry {
public:
    std::vector<std::string> calls;
    void requestClose(IFloatingPin*) override { calls.push_back("requestClose"); }
    void pinDidFocus(IFloatingPin*) override { calls.push_back("focus"); }
    void pinDidClose(IFloatingPin*) override { calls.push_back("close"); }
    void pinStateDidChange(IFloatingPin*) override { calls.push_back("state"); }
    // The watch handed over is destroyed when this returns, since nothing here takes it on.
    void pinWindowDestroyed(IFloatingPin*, std::unique_ptr<X11WindowDestroyWatch>) override {
        calls.push_back("destroyed");
    }
    // Names are compared exactly with the strings pushed above, so a misspelt name gives 0 and
    // would make an "expected 0" check pass for the wrong reason.
    int count(const std::string& name) const { return int(std::count(calls.begin(), calls.end(), name)); }
};

// One flat colour makes added ink show up as a difference in pixels, and two calls with the same
// arguments give equal images, so a test can rebuild the expected picture instead of keeping it.
QImage solid(int w, int h, QColor color = QColor(0x20, 0x50, 0xc0)) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// A square screen at the origin with one pixel per point, so expected frames can be worked out by
// hand: a pin 400 wide touches the right edge at x = 600.
const DisplayGeometry kDisplay{7, {0, 0, 1000, 1000}, {0, 0, 1000, 1000}, 1};

// Live frames the test hands out one request at a time.
class ScriptedCapture final : public IScreenCaptureService {
public:
    // The three display captures drop their callback, so code that waited for one of them would
    // wait for good. The tests here use live frames alone.
    void captureDisplays(QObject*, SnapshotsDone) override {}
    void captureDisplaysAsShown(QObject*, SnapshotsDone) override {}
    void captureDisplay(std::uint32_t, QObject*, SnapshotDone) override {}
    // Nothing is answered here. The request waits in the queue with its receiver, and the test
    // decides when, or whether, the frame arrives.
    void captureLiveFrame(const LivePinSource&, QObject* receiver, FrameDone done) override {
        requests.push_back({receiver, std::move(done)});
    }
    // Answers the oldest request. False means that no request was waiting or that its receiver has
    // been destroyed; in the second case the request is still used up and its callback is not run.
    bool answer(CaptureResult<LiveCaptureFrame> result) {
        if (requests.empty()) return false;
        // The entry is moved out and popped before the callback runs, because the callback may ask
        // for the next frame and so change the queue.
        auto [receiver, done] = std::move(requests.front());
        requests.pop_front();
        if (!receiver) return false;
        done(std::move(result));
        return true;
    }
    // QPointer turns null by itself when the receiver is deleted, which is how answer() notices
    // that the asker has gone without touching freed memory.
    std::deque<std::pair<QPointer<QObject>, FrameDone>> requests;
};

class FloatingPinTest : public testing::Test {
protected:
    // Runs before each test body, so a test can still change a service, such as the recogniser or
    // the capture, before it makes its pin.
    void SetUp() override { services = std::make_unique<PinServices>(env.services()); }

    // Builds a pin that reports to the recording registry. The defaults pair a 400 x 300 image
    // with a selection of the same size, so image pixels and natural size agree at scale 1. The
    // caller owns the pin, which as a local of the test is destroyed before the fixture's services
    // and registry.
    std::unique_ptr<FloatingPin> make(QImage image = solid(400, 300), Rect selection = {100, 100, 400, 300},
                                      std::optional<LivePinSource> live = std::nullopt, double interval = 1) {
        PinSetup setup;
        setup.image = std::move(image);
        setup.selection = selection;
        setup.display = kDisplay;
        setup.liveSource = std::move(live);
        setup.liveInterval = interval;
        return std::make_unique<FloatingPin>(setup, *services, registry);
    }

    // A pen stroke across the middle of the pin, as the user draws it.
    void drawStroke(FloatingPin& pin) {
        // Remembers the mode so that the helper leaves it as it was found. Without annotation mode
        // the pen is not active and the drag would leave no stroke.
        const bool wasAnnotating = pin.isAnnotating();
        if (!wasAnnotating) pin.setAnnotationMode(true, false);
        // Looked up again for each stroke, because a change of compositor can give the panel a new
        // window and a kept pointer would then be stale.
        QWindow* window = pin.panel()->windowHandle();
        // The events go to the window, so points given on the canvas are first mapped to the
        // panel's coordinates.
        const QPoint from = pin.canvas()->mapTo(pin.panel(), QPoint(100, 100));
        const QPoint to = pin.canvas()->mapTo(pin.panel(), QPoint(200, 160));
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        // The stop halfway, at (150, 130) on the canvas, makes this a drag with a point in between
        // and not a single jump to the end.
        QTest::mouseMove(window, (from + to) / 2);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        if (!wasAnnotating) pin.setAnnotationMode(false, false);
    }

    PinTestServices env;
    std::unique_ptr<PinServices> services;
    RecordingRegistry registry;
};

// The selection's size wins when both sides are at least one point. Otherwise the size comes from
// the pixels divided by the scale, with the scale taken as no less than 1 and the result as no
// less than 1 x 1.
TEST(FloatingPinNaturalSize, FromSelectionOrPixelsAtScale) {
    struct Case {
        QSize pixels;
        Rect selection;
        double scale;
        Size expected;
    };
    const std::vector<Case> cases = {
        {{400, 300}, {10, 10, 120, 90}, 2, {120, 90}},
        {{400, 300}, {0, 0, 0.5, 0.5}, 2, {200, 150}},
        {{400, 300}, {0, 0, 0, 0}, 0.5, {400, 300}},
        {{400, 300}, {0, 0, 300, 0.9}, 1, {400, 300}},
        {{1, 1}, {0, 0, 0, 0}, 3, {1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatingPin::naturalSizeFor(solid(c.pixels.width(), c.pixels.height()), c.selection, c.scale),
                  c.expected)
            << c.pixels.width() << "x" << c.pixels.height() << " at " << c.scale;
}

// Settings outside their range are corrected as the pin is built: the interval 0.1 is raised to
// 0.25, the opacity 0.1 to 0.4 and 1.7 is lowered to 1.0. Width index 5 does not exist, so the
// canvas falls back to 1, while the valid colour index 4 is used as given.
TEST_F(FloatingPinTest, CreationAppliesPinSettings) {
    env.changeSettings([](AppSettings& s) {
        s.floating.defaultOpacity = 0.1;
        s.annotation.penWidthIndex = 5;
        s.annotation.penColorIndex = 4;
    });
    auto pin = make(solid(400, 300), {100, 100, 400, 300}, std::nullopt, 0.1);
    EXPECT_EQ(pin->liveInterval(), 0.25);
    EXPECT_EQ(pin->opacity(), 0.4);
    EXPECT_EQ(pin->canvas()->penWidthIndex(), 1);
    EXPECT_EQ(pin->canvas()->penColor(), AnnotationColor::palette[4]);
    EXPECT_EQ(pin->canvas()->naturalSize(), (Size{400, 300}));
    EXPECT_TRUE(pin->panel()->isVisible());
    // A new pin is shown but must not take the keyboard from the window the user is working in.
    EXPECT_FALSE(pin->isKeyWindow());
    EXPECT_FALSE(pin->hasUnsavedAnnotations());
    EXPECT_TRUE(pin->savedDocument().isEmpty());
    EXPECT_FALSE(pin->isLive());

    env.changeSettings([](AppSettings& s) { s.floating.defaultOpacity = 1.7; });
    EXPECT_EQ(make()->opacity(), 1.0);
}

// Without a compositor nothing blends the rounded corners over the desktop
// (they would show black): the window itself is cut to them, at every size.
// With one it stays whole and the corners are blended.
TEST_F(FloatingPinTest, WithoutACompositorTheWindowIsCutToItsRoundedCorners) {
    for (const bool compositor : {true, false}) {
        SCOPED_TRACE(compositor ? "compositor" : "no compositor");
        // Set before the pin is made, so the pin meets this state at its creation. A change under
        // a living pin is the subject of the next test.
        env.windowSystem.compositor = compositor;
        auto pin = make();
        for (const QSize size : {QSize(400, 300), QSize(520, 260)}) {
            pin->panel()->resize(size);
            // Lets the resize reach the panel, which has to cut its mask anew for the new size.
            QCoreApplication::processEvents();
            ASSERT_EQ(pin->panel()->size(), size);
            const QRegion mask = pin->panel()->mask();
            if (compositor) {
                // An empty mask is Qt's way of saying that the window has no mask, not that
                // nothing of it shows.
                EXPECT_TRUE(mask.isEmpty());
                continue;
            }
            const int w = size.width(), h = size.height();
            // Pixels run from 0 to size - 1, so the last corner of a 400 x 300 pin is (399, 299).
            // A mask left over from the earlier size would fail at the second size.
            for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
                EXPECT_FALSE(mask.contains(corner)) << corner.x() << "," << corner.y();
            // The middles of the four sides and a point 10 in from the corner must survive, so the
            // cut is limited to the corners and does not shave the edges.
            for (const QPoint inside : {QPoint(w / 2, 0), QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, h - 1),
                                        QPoint(10, 10), QPoint(w / 2, h / 2)})
                EXPECT_TRUE(mask.contains(inside)) << inside.x() << "," << inside.y();
        }
    }
}

// Where nothing composites the window takes the screen's own visual (a
// 32-bit one costs the X server a pixmap of the pin's size); a compositing
// manager starting or stopping later gives the pin a window of the other
// kind in the same place, cut or whole as before, still shown and working.
TEST_F(FloatingPinTest, TheWindowsVisualFollowsTheCompositor) {
    env.windowSystem.compositor = false;
    auto pin = make();
    FloatingSnipPanel* panel = pin->panel();
    const QRect place = panel->geometry();
    // Checks everything that has to change together with the compositor, plus what must not
    // change, the place and the visibility. The ASSERT in it leaves the lambda alone; the test
    // itself carries on.
    const auto expect = [&](bool compositing) {
        SCOPED_TRACE(compositing ? "compositor" : "no compositor");
        EXPECT_EQ(panel->backdrop(), compositing ? FloatingSnipPanel::Backdrop::translucent
                                                 : FloatingSnipPanel::Backdrop::opaque);
        EXPECT_EQ(panel->testAttribute(Qt::WA_TranslucentBackground), compositing);
        ASSERT_TRUE(panel->windowHandle());
        // The size is -1 when no alpha was asked for, so the test is for more than 0 and not for a
        // value other than 0.
        EXPECT_EQ(panel->windowHandle()->requestedFormat().alphaBufferSize() > 0, compositing);
        EXPECT_EQ(panel->mask().isEmpty(), compositing);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->geometry(), place);
    };
    expect(false);
    env.windowSystem.setCompositor(true);
    expect(true);
    // Drawing proves that the new window still passes mouse events to the canvas. The count goes
    // on from 1 to 2 over the next change, so the ink survives the exchange of windows too.
    drawStroke(*pin);
    EXPECT_EQ(pin->currentDocument().strokes.size(), 1u);
    env.windowSystem.setCompositor(false);
    expect(false);
    drawStroke(*pin);
    EXPECT_EQ(pin->currentDocument().strokes.size(), 2u);

    // A sheet up on the pin keeps its window (it would go with it); the
    // opaque window stays cut to its corners under the compositor.
    QWidget sheet(panel, Qt::Dialog);
    sheet.show();
    // Kept to compare identity: the same pointer afterwards means that the window was not replaced
    // under the sheet.
    QWindow* window = panel->windowHandle();
    env.windowSystem.setCompositor(true);
    EXPECT_EQ(panel->windowHandle(), window);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(panel->backdrop(), FloatingSnipPanel::Backdrop::opaque);
    EXPECT_FALSE(panel->mask().isEmpty());
    // Once the sheet is gone a new change of compositor is needed to get the translucent window,
    // hence off and then on again.
    sheet.hide();
    env.windowSystem.setCompositor(false);
    env.windowSystem.setCompositor(true);
    expect(true);
}

// The toolbar is read and not operated here: each change is made on the pin or its canvas, and the
// toolbar has to show it without being asked to refresh.
TEST_F(FloatingPinTest, ToolbarFollowsThePin) {
    env.changeSettings([](AppSettings& s) {
        s.floating.defaultOpacity = 0.6;
        s.annotation.penWidthIndex = 5;
        s.annotation.penColorIndex = 3;
    });
    auto pin = make();
    PinToolbarView* toolbar = pin->toolbar();
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->delegate(), pin.get());
    EXPECT_EQ(toolbar->currentWidthIndex(), 5);
    EXPECT_EQ(toolbar->currentColor(), AnnotationColor::palette[3]);
    EXPECT_EQ(toolbar->currentOpacity(), 0.6);
    EXPECT_FALSE(toolbar->copyTextEnabled());
    EXPECT_FALSE(toolbar->annotating());
    EXPECT_FALSE(toolbar->isLive());
    EXPECT_TRUE(toolbar->isFit());

    pin->setAnnotationMode(true, false);
    EXPECT_TRUE(toolbar->annotating());
    EXPECT_EQ(toolbar->currentTool(), PinTool::pen);
    drawStroke(*pin);
    EXPECT_TRUE(toolbar->hasUnsaved());
    EXPECT_TRUE(toolbar->historyAllowsUndo());
    EXPECT_FALSE(toolbar->historyAllowsRedo());
    pin->canvas()->undo();
    // Undo brings the document back to the saved, empty one, so nothing counts as unsaved although
    // the user has drawn. The stroke remains available for redo.
    EXPECT_FALSE(toolbar->hasUnsaved());
    EXPECT_TRUE(toolbar->historyAllowsRedo());

    pin->setClickThrough(true);
    EXPECT_TRUE(toolbar->isClickThrough());
    // Click-through ends annotation mode, since a pin that lets clicks pass cannot be drawn on,
    // and the tool falls back to select.
    EXPECT_FALSE(toolbar->annotating());
    EXPECT_EQ(toolbar->currentTool(), PinTool::select);

    // Starting from actual size gives a known base: 1.0 times one step of 1.25 reads as 125%. From
    // fit the figure would depend on the size of the pin.
    pin->canvas()->zoomToActualSize();
    pin->canvas()->zoomIn();
    EXPECT_FALSE(toolbar->isFit());
    EXPECT_EQ(toolbar->button(PinToolbarView::ItemID::zoomPercent)->text(), "125%");
}

// Sends the actions straight to the pin, as the toolbar's delegate calls would, and reads the
// outcome from the pin, the toolbar, the settings and the fakes.
TEST_F(FloatingPinTest, ToolbarActionsAreCarriedOut) {
    auto pin = make();
    PinToolbarView* toolbar = pin->toolbar();
    using A = PinToolbarAction;
    pin->toolbarDidPerform(toolbar, A::selectTool(PinTool::pen));
    EXPECT_EQ(pin->canvas()->tool(), PinTool::select) << "pen waits for annotation mode";
    pin->toolbarDidPerform(toolbar, A::of(A::Kind::toggleAnnotate));
    EXPECT_TRUE(pin->isAnnotating());
    // Annotation mode is not reported to the registry; the click-through toggle further down is,
    // and brings this count to 1.
    EXPECT_EQ(registry.count("state"), 0);
    pin->toolbarDidPerform(toolbar, A::selectTool(PinTool::eraser));
    EXPECT_EQ(toolbar->currentTool(), PinTool::eraser);
    pin->toolbarDidPerform(toolbar, A::selectColor(AnnotationColor::palette[5]));
    EXPECT_EQ(toolbar->currentColor(), AnnotationColor::palette[5]);
    EXPECT_EQ(env.settings.settings().annotation.penColorIndex, 5);
    pin->toolbarDidPerform(toolbar, A::selectWidth(0));
    EXPECT_EQ(toolbar->currentWidthIndex(), 0);
    // Valid widths are 0 to 2, so 3 is ignored and 0 stays. Opacity is treated differently: 0.2 is
    // not refused but raised to 0.4.
    pin->toolbarDidPerform(toolbar, A::selectWidth(3));
    EXPECT_EQ(toolbar->currentWidthIndex(), 0);
    pin->toolbarDidPerform(toolbar, A::setOpacity(0.2));
    EXPECT_EQ(toolbar->currentOpacity(), 0.4);
    pin->toolbarDidPerform(toolbar, A::of(A::Kind::zoomActual));
    pin->toolbarDidPerform(toolbar, A::of(A::Kind::zoomIn));
    EXPECT_DOUBLE_EQ(pin->canvas()->scale(), 1.25);
    pin->toolbarDidPerform(toolbar, A::of(A::Kind::zoomOut));
    EXPECT_DOUBLE_EQ(pin->canvas()->scale(), 1.0);
    pin->toolbarDidPerform(toolbar, A::of(A::Kind::zoomFit));
    EXPECT_TRUE(toolbar->isFit());
    pin->toolbarDidPerform(toolbar, A::selectTool(PinTool::select));
    EXPECT_FALSE(pin->isAnnotating());

    pin->toolbarDidPerform(toolbar, A::of(A::Kind::toggleClickThrough));
    EXPECT_TRUE(pin->clickThroughLocked());
    EXPECT_EQ(registry.count("state"), 1);
    pin->toolbarDidPerform(toolbar, A::of(A::Kind::save));
    EXPECT_EQ(env.savePrompt.asks, 1);
    // No path means that the user cancelled. The dialog is settled here so that it is not still
    // open when the next actions run.
    env.savePrompt.answerWith(std::nullopt);
    pin->toolbarDidPerform(toolbar, A::of(A::Kind::copyImage));
    EXPECT_EQ(pin->statusText(), "Image copied");
    pin->toolbarDidPerform(toolbar, A::of(A::Kind::copyText));
    pin->toolbarDidPerform(toolbar, A::of(A::Kind::close));
    EXPECT_EQ(registry.count("requestClose"), 1);
}

TEST_F(FloatingPinTest, FrameComesFromPinGeometry) {
    // With top-right placement off the frame follows the selection.
    env.changeSettings([](AppSettings& s) { s.floating.placeInTopRight = false; });
    auto pin = make(solid(100, 50), {300, 400, 100, 50});
    // At least 160 x 120, centred on the selection.
    EXPECT_EQ(pin->frame(), Rect(270, 365, 160, 120));
}

TEST_F(FloatingPinTest, ClickThroughByDefaultLocksTheNewPin) {
    env.changeSettings([](AppSettings& s) { s.floating.clickThroughByDefault = true; });
    auto pin = make();
    EXPECT_TRUE(pin->clickThroughLocked());
    EXPECT_TRUE(pin->panel()->isClickThrough());
    EXPECT_TRUE(pin->canvas()->isClickThrough());
    const std::optional<KeyCombo> combo = env.settings.settings().combo(HotkeyAction::toggleClickThrough);
    // The status text below names the default shortcut, so the test first makes sure that one is
    // set.
    ASSERT_TRUE(combo);
    EXPECT_EQ(pin->statusText(), QStringLiteral("Click-through on · Ctrl+Alt+P unlocks"));

    // A live pin shows its own message instead.
    auto live = make(solid(400, 300), {100, 100, 400, 300}, LivePinSource::region(kDisplay, {100, 100, 400, 300}));
    EXPECT_TRUE(live->clickThroughLocked());
    EXPECT_EQ(live->statusText(), "Live pin · pause in toolbar");
    EXPECT_TRUE(live->isLive());
}

TEST_F(FloatingPinTest, ClickThroughStatusNamesTheShortcutOrSaysTheShortcut) {
    // With no shortcut set there is no key to name, and the text falls back to "the shortcut".
    env.changeSettings([](AppSettings& s) { s.setCombo(std::nullopt, HotkeyAction::toggleClickThrough); });
    auto pin = make();
    pin->setClickThrough(true);
    EXPECT_EQ(pin->statusText(), "Click-through on · the shortcut unlocks");
    env.scheduler.advance(2.7);
    EXPECT_FALSE(pin->statusText().isEmpty());
    // Shown for 2.8 s, then faded out.
    env.scheduler.advance(0.4);
    EXPECT_TRUE(pin->statusText().isEmpty());

    // The same value again changes nothing more.
    pin->setClickThrough(true);
    EXPECT_TRUE(pin->statusText().isEmpty());

    pin->setClickThrough(false);
    EXPECT_FALSE(pin->panel()->isClickThrough());
    EXPECT_EQ(pin->statusText(), "Click-through off");
    // The pin never reports this itself.
    EXPECT_EQ(registry.count("state"), 0);
}

TEST_F(FloatingPinTest, ClickThroughLeavesAnnotationMode) {
    auto pin = make();
    pin->setAnnotationMode(true, false);
    EXPECT_EQ(pin->canvas()->tool(), PinTool::pen);
    pin->setClickThrough(true);
    EXPECT_FALSE(pin->isAnnotating());
    EXPECT_EQ(pin->canvas()->tool(), PinTool::select);
}

// The second argument asks for activation. It counts when the mode is turned on or already on, and
// is ignored when the mode is turned off.
TEST_F(FloatingPinTest, AnnotationModeActivatesOnlyWhenAsked) {
    auto pin = make();
    pin->setAnnotationMode(true, false);
    EXPECT_TRUE(env.windowSystem.ownActivations.empty());
    pin->setAnnotationMode(true, false);
    EXPECT_TRUE(env.windowSystem.ownActivations.empty());
    // Already annotating: only brought forward.
    pin->setAnnotationMode(true, true);
    EXPECT_EQ(env.windowSystem.ownActivations.size(), 1u);
    EXPECT_TRUE(pin->isAnnotating());
    // Turning off never activates.
    pin->setAnnotationMode(false, true);
    EXPECT_EQ(env.windowSystem.ownActivations.size(), 1u);
    EXPECT_FALSE(pin->isAnnotating());
}

TEST_F(FloatingPinTest, UnsavedAnnotationsAreTheDifferenceFromTheSavedDocument) {
    auto pin = make();
    drawStroke(*pin);
    ASSERT_EQ(pin->currentDocument().strokes.size(), 1);
    EXPECT_TRUE(pin->hasUnsavedAnnotations());
    // Copying the image counts as saving: the current document becomes the saved one. The next
    // stroke then makes the two differ again.
    pin->copyImage();
    EXPECT_FALSE(pin->hasUnsavedAnnotations());
    EXPECT_EQ(pin->statusText(), "Image copied");
    drawStroke(*pin);
    EXPECT_TRUE(pin->hasUnsavedAnnotations());
    pin->close();
    // The second stroke was neither copied nor saved, yet a closed pin reports nothing unsaved.
    EXPECT_FALSE(pin->hasUnsavedAnnotations());
}

TEST_F(FloatingPinTest, CopyTextReadsTheAnnotatedImageOnceAndReportsTheResult) {
    EXPECT_FALSE(make()->toolbar()->copyTextEnabled()) << "no recogniser, no command";
    FakeOcrService ocr;
    // Set before the pin is made, so that its toolbar is built with the copy-text command enabled.
    // The pin in the line before had no recogniser.
    services->ocr = &ocr;
    auto pin = make(solid(200, 150), {0, 0, 100, 75});
    EXPECT_TRUE(pin->toolbar()->copyTextEnabled());
    drawStroke(*pin);
    using A = PinToolbarAction;
    pin->toolbarDidPerform(pin->toolbar(), A::of(A::Kind::copyText));
    pin->toolbarDidPerform(pin->toolbar(), A::of(A::Kind::copyText));
    ASSERT_EQ(ocr.calls.size(), 1u) << "a second request while reading does nothing";
    EXPECT_EQ(pin->statusText(), "Reading text\u2026");
    // The recogniser gets the picture with the ink drawn in, at the image's full 200 x 150 pixels
    // and not at the 100 x 75 of the selection.
    EXPECT_EQ(ocr.calls[0].image, *AnnotationFlattener::flattenedImage(solid(200, 150), pin->currentDocument()));

    // The text is empty and the list holds one entry, so that entry goes to the clipboard instead
    // of an empty string.
    ocr.answer(0, OcrResult{QString(), {QStringLiteral("only a code")}});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "only a code");
    EXPECT_EQ(pin->statusText(), "Text copied");
    EXPECT_TRUE(pin->hasUnsavedAnnotations()) << "copying the text is not saving";

    pin->toolbarDidPerform(pin->toolbar(), A::of(A::Kind::copyText));
    ASSERT_EQ(ocr.calls.size(), 2u);
    ocr.answer(1, OcrError::noText());
    // A failed reading clears the "Reading text" message and shows an alert. The clipboard keeps
    // the earlier text.
    EXPECT_TRUE(pin->statusText().isEmpty());
    ASSERT_EQ(env.sheets.shown.size(), 1u);
    EXPECT_EQ(env.sheets.shown[0].alert.message, "No text found");
    EXPECT_EQ(env.sheets.shown[0].alert.informativeText, "No text or barcode was found in this selection.");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "only a code");

    // Closing drops a reading still under way.
    env.sheets.answer(Alert::kFirstButton);
    pin->toolbarDidPerform(pin->toolbar(), A::of(A::Kind::copyText));
    ASSERT_EQ(ocr.calls.size(), 3u);
    pin->close();
    // The answer arrives after the close and has to be dropped, or it would overwrite the
    // clipboard on behalf of a pin the user has dismissed.
    ocr.answer(2, OcrResult{QStringLiteral("late"), {}});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "only a code");
}

TEST_F(FloatingPinTest, CopyPutsTheFlattenedImageOnTheClipboard) {
    auto pin = make(solid(200, 150), {0, 0, 100, 75});
    drawStroke(*pin);
    pin->copyImage();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasFormat("image/png"));
    QImage copied;
    ASSERT_TRUE(copied.loadFromData(data->data("image/png"), "PNG"));
    const std::optional<QImage> expected = AnnotationFlattener::flattenedImage(pin->image(), pin->currentDocument());
    ASSERT_TRUE(expected);
    // QImage compares the format as well as the pixels, and a decoded PNG may come in another one,
    // so both sides are converted first.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_ARGB32), expected->convertToFormat(QImage::Format_ARGB32));
    // Guards the check above: without it a copy that left the ink out could pass if the flattening
    // had left it out too.
    EXPECT_NE(copied.convertToFormat(QImage::Format_ARGB32), pin->image().convertToFormat(QImage::Format_ARGB32));
}

TEST_F(FloatingPinTest, SaveKeepsChangesMadeWhileTheDialogIsOpenUnsaved) {
    const QString path = QDir(test::sandboxRoot()).filePath("saved-pin.png");
    auto pin = make();
    drawStroke(*pin);
    // A copy of the document with one stroke, taken just before saving. Both the file and the
    // saved document must match it and not the two strokes present when the dialog is answered.
    const AnnotationDocument before = pin->currentDocument();
    pin->savePNG();
    ASSERT_EQ(env.savePrompt.asks, 1);
    EXPECT_EQ(env.savePrompt.lastWindow, pin->panel());
    drawStroke(*pin);
    env.savePrompt.answerWith(path);

    EXPECT_EQ(pin->savedDocument(), before);
    EXPECT_TRUE(pin->hasUnsavedAnnotations());
    EXPECT_EQ(pin->statusText(), "Saved");
    QImage written(path);
    ASSERT_FALSE(written.isNull());
    const std::optional<QImage> expected = AnnotationFlattener::flattenedImage(pin->image(), before);
    EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32), expected->convertToFormat(QImage::Format_ARGB32));
}

TEST_F(FloatingPinTest, SaveAlsoCopiesWhenTheSettingAsks) {
    const QString path = QDir(test::sandboxRoot()).filePath("copied-too.png");
    for (bool copy : {false, true}) {
        env.changeSettings([copy](AppSettings& s) { s.capture.copyToClipboardWhenSaving = copy; });
        // Replaces what the clipboard held, so an image from an earlier round cannot be mistaken
        // for one copied by this save.
        QGuiApplication::clipboard()->setText("before");
        auto pin = make();
        pin->savePNG();
        env.savePrompt.answerWith(path);
        EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->hasFormat("image/png"), copy);
    }
}

TEST_F(FloatingPinTest, SaveEndingsThatChangeNothing) {
    auto pin = make();
    drawStroke(*pin);
    // Cancelled.
    pin->savePNG();
    env.savePrompt.answerWith(std::nullopt);
    EXPECT_TRUE(pin->hasUnsavedAnnotations());
    EXPECT_TRUE(pin->statusText().isEmpty());

    // The pin closed while the dialog was open.
    pin->savePNG();
    // The path given afterwards must neither show "Saved" nor raise an alert, since the pin it
    // belonged to is closed.
    pin->close();
    env.savePrompt.answerWith(QDir(test::sandboxRoot()).filePath("late.png"));
    EXPECT_TRUE(pin->statusText().isEmpty());
    EXPECT_TRUE(env.sheets.shown.empty());
}

TEST_F(FloatingPinTest, SaveFailureShowsAnAlertOnThePin) {
    auto pin = make();
    pin->savePNG();
    // The folder does not exist, so the image cannot be written and the save takes its failure
    // path.
    env.savePrompt.answerWith(QDir(test::sandboxRoot()).filePath("no-such-folder/pin.png"));
    ASSERT_EQ(env.sheets.shown.size(), 1u);
    EXPECT_EQ(env.sheets.shown[0].window, pin->panel());
    EXPECT_EQ(env.sheets.shown[0].alert.message, "Could not save the pin");
    EXPECT_FALSE(env.sheets.shown[0].alert.informativeText.isEmpty());
    EXPECT_EQ(env.sheets.shown[0].alert.buttons, QStringList{"OK"});
}

TEST_F(FloatingPinTest, SaveWhileASheetIsUpIsRefusedWithAToast) {
    auto pin = make();
    // Marks the panel as already holding a sheet. The save dialog would have to share that window,
    // so the request is refused before the prompt is asked.
    env.sheets.busyWindows.push_back(pin->panel());
    pin->savePNG();
    EXPECT_EQ(env.savePrompt.asks, 0);
    EXPECT_TRUE(env.hud.isOnScreen());
    EXPECT_EQ(env.hud.message(), "Finish the open dialog first");
}

TEST_F(FloatingPinTest, AlertWhileASheetIsUpBecomesApplicationModal) {
    auto pin = make();
    // With the window's sheet taken, the alert goes to the application-wide presenter so that the
    // message is not lost.
    env.sheets.busyWindows.push_back(pin->panel());
    pin->presentAlert("Could not copy the pin", "The clipboard did not accept the image.");
    EXPECT_TRUE(env.sheets.shown.empty());
    ASSERT_EQ(env.alerts.shown.size(), 1u);
    EXPECT_EQ(env.alerts.shown[0].message, "Could not copy the pin");
}

// Resizing by an edge leaves the keys with the canvas: the zoom keys work at
// once, without a click on the image.
TEST_F(FloatingPinTest, ZoomKeysWorkRightAfterAnEdgeResize) {
    auto pin = make();
    pin->panel()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pin->panel()));
    QWindow* window = pin->panel()->windowHandle();
    // Three pixels in from the right side, halfway down, lies within the border that resizes the
    // pin.
    const QPoint edge(pin->panel()->width() - 3, pin->panel()->height() / 2);
    QTest::mousePress(window, Qt::LeftButton, {}, edge);
    QTest::mouseMove(window, edge + QPoint(30, 0));
    QTest::mouseRelease(window, Qt::LeftButton, {}, edge + QPoint(30, 0));
    EXPECT_EQ(QApplication::focusWidget(), pin->canvas());

    // Read after the drag, because a pin that fits its image may change scale with its width.
    const double before = pin->canvas()->scale();
    QTest::keyClick(window, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(pin->canvas()->scale(), before * PinCanvasView::kZoomStep);
}

TEST_F(FloatingPinTest, AlertOnAHiddenOrClosedPinShowsNothing) {
    auto pin = make();
    pin->panel()->hide();
    pin->presentAlert("t", "m");
    // Shown again so that the second alert is refused on account of the close and not of the
    // earlier hiding.
    pin->panel()->show();
    pin->close();
    pin->presentAlert("t", "m");
    EXPECT_TRUE(env.sheets.shown.empty());
    EXPECT_TRUE(env.alerts.shown.empty());
}

TEST_F(FloatingPinTest, AlertOnAClickThroughPinTakesClicksWhileUp) {
    auto pin = make();
    pin->setClickThrough(true);
    pin->presentAlert("t", "m");
    ASSERT_TRUE(env.sheets.isUp());
    // A click-through panel could not receive the click that answers the alert, so the window
    // takes clicks for as long as the sheet is up. The lock itself stays on and is what the state
    // returns to.
    EXPECT_FALSE(pin->panel()->isClickThrough());
    EXPECT_TRUE(pin->clickThroughLocked());
    env.sheets.answer(Alert::kFirstButton);
    EXPECT_TRUE(pin->panel()->isClickThrough());

    // Unlocked meanwhile: stays clickable.
    pin->presentAlert("t", "m");
    pin->setClickThrough(false);
    // The state after the alert comes from the lock as it is now. Restoring what was in force when
    // the alert opened would lock the pin again against the user's wish.
    env.sheets.answer(Alert::kFirstButton);
    EXPECT_FALSE(pin->panel()->isClickThrough());
}

TEST_F(FloatingPinTest, ToolColorWidthAndOpacityCommands) {
    auto pin = make();
    // Drawing tools wait for annotation mode.
    pin->selectTool(PinTool::pen);
    EXPECT_EQ(pin->canvas()->tool(), PinTool::select);
    pin->setAnnotationMode(true, false);
    pin->selectTool(PinTool::eraser);
    EXPECT_EQ(pin->canvas()->tool(), PinTool::eraser);
    // Choosing select leaves annotation mode.
    pin->selectTool(PinTool::select);
    EXPECT_FALSE(pin->isAnnotating());
    EXPECT_EQ(pin->canvas()->tool(), PinTool::select);

    pin->selectColor(AnnotationColor::palette[2]);
    EXPECT_EQ(env.settings.settings().annotation.penColorIndex, 2);
    const AnnotationColor custom{0.1, 0.2, 0.3, 1};
    // A colour outside the palette has no index to store, so it applies to this pin and the
    // setting keeps 2.
    pin->selectColor(custom);
    EXPECT_EQ(pin->canvas()->penColor(), custom);
    EXPECT_EQ(env.settings.settings().annotation.penColorIndex, 2);

    pin->selectWidth(2);
    EXPECT_EQ(pin->canvas()->penWidthIndex(), 2);
    EXPECT_EQ(env.settings.settings().annotation.penWidthIndex, 2);
    // One step past either end of 0 to 2 changes neither the canvas nor the setting.
    pin->selectWidth(3);
    pin->selectWidth(-1);
    EXPECT_EQ(pin->canvas()->penWidthIndex(), 2);
    EXPECT_EQ(env.settings.settings().annotation.penWidthIndex, 2);

    pin->setOpacity(0.2);
    EXPECT_EQ(pin->opacity(), 0.4);
    // Not stored: the next pin opens with the setting.
    EXPECT_EQ(make()->opacity(), 1.0);
}

TEST_F(FloatingPinTest, ToggleClickThroughFromThePinTellsTheRegistry) {
    auto pin = make();
    // The toggle reports to the registry, unlike setClickThrough(), which changes the same state
    // in silence. A caller of the setter has to pass the news on itself.
    pin->toggleClickThrough();
    EXPECT_TRUE(pin->clickThroughLocked());
    EXPECT_EQ(registry.count("state"), 1);
    // Annotation mode through the pin's own control is not reported.
    pin->toggleClickThrough();
    pin->toggleAnnotate();
    EXPECT_TRUE(pin->isAnnotating());
    EXPECT_EQ(registry.count("state"), 2);
}

TEST_F(FloatingPinTest, EscapeLeavesAnnotationModeThenAsksToClose) {
    auto pin = make();
    pin->setAnnotationMode(true, false);
    // True means that the key was used. One press does one thing: the first ends annotation mode,
    // the second asks the registry, which here merely records, so the pin is still open.
    EXPECT_TRUE(pin->handleEscape());
    EXPECT_FALSE(pin->isAnnotating());
    EXPECT_EQ(registry.count("requestClose"), 0);
    EXPECT_TRUE(pin->handleEscape());
    EXPECT_EQ(registry.count("requestClose"), 1);
    EXPECT_FALSE(pin->isClosed());
}

TEST_F(FloatingPinTest, KeyEquivalentsReachThePinThroughItsWindow) {
    auto pin = make();
    drawStroke(*pin);
    // The shortcuts are sent to the window, so the pin is brought to the front before the first
    // key.
    pin->bringForward();
    QWindow* window = pin->panel()->windowHandle();
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    // The one stroke is undone and then redone. It has to be back for the copy further down to
    // have something to mark as saved.
    EXPECT_TRUE(pin->currentDocument().isEmpty());
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pin->currentDocument().strokes.size(), 1);

    QTest::keyClick(window, Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(pin->canvas()->scale(), 1.0);
    QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(pin->canvas()->scale(), 1.25);
    QTest::keyClick(window, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(pin->canvas()->zoomMode(), PinCanvasView::ZoomMode::fit());

    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(env.savePrompt.asks, 1);
    // Cancelled, so the ink is still unsaved and the copy that follows is what clears it.
    env.savePrompt.answerWith(std::nullopt);

    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(pin->hasUnsavedAnnotations());

    // The stroke helper left annotation mode off again, so Escape goes straight to the request to
    // close.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(registry.count("requestClose"), 1);
}

TEST_F(FloatingPinTest, ANoteBeingTypedKeepsItsKeysAndIsCommittedBeforeSaving) {
    auto pin = make();
    QWindow* window = pin->panel()->windowHandle();
    // Opens a note by clicking the canvas with the text tool and types into its editor. The tool
    // is chosen on each call, so the helper does not rely on what the steps before it left
    // selected.
    const auto openNote = [&](const QString& text) {
        pin->selectTool(PinTool::text);
        QTest::mouseClick(window, Qt::LeftButton, {}, pin->canvas()->mapTo(pin->panel(), QPoint(150, 120)));
        ASSERT_TRUE(pin->canvas()->isEditingText());
        QTest::keyClicks(pin->canvas()->textEditor(), text);
    };
    pin->setAnnotationMode(true, false);
    openNote("Hi");
    // Ctrl+Z and Ctrl+C belong to the note's text.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(pin->canvas()->isEditingText());
    EXPECT_TRUE(pin->statusText().isEmpty()) << "no image was copied";
    // Escape abandons the note, then leaves annotation mode.
    EXPECT_TRUE(pin->handleEscape());
    EXPECT_FALSE(pin->canvas()->isEditingText());
    EXPECT_TRUE(pin->currentDocument().texts.isEmpty());
    // The first Escape is spent on the note, so the mode is still on and the next note can be
    // opened at once.
    EXPECT_TRUE(pin->isAnnotating());

    openNote("Note");
    // Text being typed is not yet in the document. Saving has to commit it before the document is
    // taken, or the file would lack the note; here the editor is closed by the time the prompt is
    // up.
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(env.savePrompt.asks, 1);
    EXPECT_FALSE(pin->canvas()->isEditingText());
    env.savePrompt.answerWith(QDir(test::sandboxRoot()).filePath("with-note.png"));
    ASSERT_EQ(pin->savedDocument().texts.size(), 1);
    EXPECT_EQ(pin->savedDocument().texts[0].text, "Note");
    EXPECT_FALSE(pin->hasUnsavedAnnotations());
}

TEST_F(FloatingPinTest, CloseIsFinalAndReportedOnce) {
    auto pin = make();
    pin->close();
    // A second close must do nothing, otherwise the registry would be told twice and the count
    // below would be 2.
    pin->close();
    EXPECT_TRUE(pin->isClosed());
    EXPECT_EQ(registry.count("close"), 1);
    EXPECT_FALSE(pin->panel()->isVisible());
    // The panel and the canvas let go of the pin, so window events that still arrive after the
    // close are not passed to it.
    EXPECT_EQ(pin->panel()->commandHandler(), nullptr);
    EXPECT_EQ(pin->canvas()->delegate(), nullptr);
    // Commands on a closed pin do nothing.
    pin->savePNG();
    pin->copyImage();
    EXPECT_EQ(env.savePrompt.asks, 0);
    EXPECT_TRUE(pin->statusText().isEmpty());
}

TEST_F(FloatingPinTest, CloseEndsAnOpenSheet) {
    auto pin = make();
    pin->presentAlert("t", "m");
    ASSERT_TRUE(env.sheets.isUp());
    // The sheet belongs to the pin's window and must not outlive it waiting for an answer.
    pin->close();
    EXPECT_FALSE(env.sheets.isUp());
}

TEST_F(FloatingPinTest, OffscreenRescueWaitsForTheMouseAndThePause) {
    env.displays.setDisplays({kDisplay});
    auto pin = make(solid(400, 300), {100, 100, 400, 300});
    // Leaves 10 of the pin's 400 points on the 1000-wide screen, little enough to call for a
    // rescue.
    pin->panel()->setFrame({990, 500, 400, 300});
    QCoreApplication::processEvents();
    env.mouseDown = true;
    env.scheduler.advance(0.45);
    // Held: nothing moves, and it checks again every 0.45 s.
    EXPECT_EQ(pin->frame().minX(), 990);
    env.scheduler.advance(0.45);
    EXPECT_EQ(pin->frame().minX(), 990);
    EXPECT_TRUE(pin->isRescuePending());
    env.mouseDown = false;
    // The last check ran while the button was down and started a new pause of 0.45 s. After 0.44 s
    // nothing has moved; the remaining 0.01 s sets off the rescue.
    env.scheduler.advance(0.44);
    EXPECT_EQ(pin->frame().minX(), 990);
    env.scheduler.advance(0.01);
    // The rescued pin is centred on the screen and keeps its size: (1000 - 400) / 2 = 300 and
    // (1000 - 300) / 2 = 350.
    EXPECT_EQ(pin->frame(), Rect(300, 350, 400, 300));
}

TEST_F(FloatingPinTest, GatherMovesThePinWhollyOntoItsScreen) {
    env.displays.setDisplays({kDisplay});
    auto pin = make();
    pin->panel()->setFrame({900, 100, 400, 300});
    pin->moveFullyOnscreen();
    // Moved just as far as needed: x goes from 900 to 1000 - 400 = 600, while y already fits and
    // stays at 100. A rescue centres the pin instead.
    EXPECT_EQ(pin->frame(), Rect(600, 100, 400, 300));
}

TEST_F(FloatingPinTest, LivePinTakesNewFramesUntilItCloses) {
    ScriptedCapture capture;
    // Set before the controller and its pin exist, so the first live frame is requested from this
    // script.
    services->capture = &capture;
    FloatController controller(*services);
    const LivePinSource source = LivePinSource::region(kDisplay, {100, 100, 400, 300});
    controller.present(solid(400, 300), {100, 100, 400, 300}, kDisplay, &source);
    auto* pin = dynamic_cast<FloatingPin*>(controller.floatingPins().at(0));
    ASSERT_TRUE(pin && pin->isLive());
    EXPECT_TRUE(pin->toolbar()->isLive());
    EXPECT_EQ(pin->contentView()->accessibleName(), "Live pin");
    drawStroke(*pin);
    ASSERT_EQ(capture.requests.size(), 1u);

    // Differs from the first image in size as well as colour, so the natural size has to follow
    // the new frame while the strokes stay.
    const QImage next = solid(200, 100, Qt::green);
    ASSERT_TRUE(capture.answer(LiveCaptureFrame{next, {200, 100}}));
    EXPECT_EQ(pin->image(), next);
    EXPECT_EQ(pin->canvas()->naturalSize(), (Size{200, 100}));
    EXPECT_EQ(pin->currentDocument().strokes.size(), 1) << "the ink stays";

    env.scheduler.advance(1);
    // The first request was used up by its answer, so this is a new one, asked for a second later.
    ASSERT_EQ(capture.requests.size(), 1u);
    pin->close();
    // A request was waiting, so false here means that closing destroyed its receiver. The late
    // frame reaches nobody and the pin keeps its last image.
    EXPECT_FALSE(capture.answer(LiveCaptureFrame{solid(10, 10), {10, 10}}));
    EXPECT_EQ(pin->image(), next);
    env.scheduler.advance(5);
    EXPECT_TRUE(capture.requests.empty());
    // Runs what the close has left due while the controller is still alive.
    env.scheduler.runDue();
}

TEST_F(FloatingPinTest, RegistryAsksForAPinWhoseOnlyChangeIsANoteBeingTyped) {
    FloatController controller(*services);
    controller.present(solid(400, 300), {100, 100, 400, 300}, kDisplay, nullptr);
    auto* pin = dynamic_cast<FloatingPin*>(controller.floatingPins().at(0));
    ASSERT_TRUE(pin);
    pin->setAnnotationMode(true, false);
    pin->selectTool(PinTool::text);
    QTest::mouseClick(pin->panel()->windowHandle(), Qt::LeftButton, {},
                      pin->canvas()->mapTo(pin->panel(), QPoint(150, 120)));
    ASSERT_TRUE(pin->canvas()->isEditingText());
    QTest::keyClicks(pin->canvas()->textEditor(), "keep me");
    // The words are still in the editor and not in the document, so by this measure nothing is
    // unsaved yet.
    EXPECT_FALSE(controller.hasUnsavedAnnotations());

    // The request commits the note before it looks for unsaved work. With the order reversed the
    // pin would close without asking and the text would be lost.
    controller.requestClose(static_cast<IFloatingPin*>(pin));
    ASSERT_EQ(env.sheets.shown.size(), 1u);
    EXPECT_EQ(pin->currentDocument().texts.size(), 1);
    EXPECT_TRUE(pin->toolbar()->hasUnsaved());
    env.sheets.answer(Alert::kFirstButton);
    EXPECT_TRUE(pin->isClosed());
    env.scheduler.runDue();
}

TEST_F(FloatingPinTest, RegistryClosesARealClickThroughPinOnlyAfterDiscard) {
    FloatController controller(*services);
    controller.present(solid(400, 300), {100, 100, 400, 300}, kDisplay, nullptr);
    auto* pin = dynamic_cast<FloatingPin*>(controller.floatingPins().at(0));
    ASSERT_TRUE(pin);
    drawStroke(*pin);
    pin->setClickThrough(true);

    controller.requestClose(static_cast<IFloatingPin*>(pin));
    // The unsaved stroke makes the controller ask first. As with other alerts, the locked panel
    // takes clicks while the question is up.
    ASSERT_TRUE(env.sheets.isUp());
    EXPECT_EQ(env.sheets.shown[0].window, pin->panel());
    EXPECT_FALSE(pin->panel()->isClickThrough());
    // The second button keeps the pin: it stays open, and click-through comes back because the
    // lock was not touched.
    env.sheets.answer(Alert::kSecondButton);
    EXPECT_TRUE(pin->panel()->isClickThrough());
    EXPECT_FALSE(pin->isClosed());

    controller.requestClose(static_cast<IFloatingPin*>(pin));
    // The first button discards the ink. The pin closes and leaves the controller's list.
    env.sheets.answer(Alert::kFirstButton);
    EXPECT_TRUE(pin->isClosed());
    EXPECT_TRUE(controller.pins().empty());
    env.scheduler.runDue();
}

}  // namespace
}  // namespace tolva
