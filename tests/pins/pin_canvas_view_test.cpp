/*
 * Drives a pin canvas in a real exposed window with synthetic mouse, key, wheel and pinch events,
 * then checks the annotation document, the zoom state, the window position and grabbed pixels. The
 * fixture starts with a 400 by 300 picture in a view of the same size, so one view point is one
 * image point and a stored coordinate is simply the position divided by 400 or 300. Tests that
 * need margins or another scale build a second canvas through the same helper and must choose the
 * tool again. A counting delegate is shared by the canvases of a test, and its counters are
 * zeroed, or their value noted, before a step whose notifications matter.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>
#include <QNativeGestureEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include "core/annotation_text_renderer.h"
#include "pins/pin_canvas_delegate.h"
#include "pins/pin_canvas_view.h"

namespace tolva {

// Stays outside the unnamed namespace below: in there it would be a distinct type that a friend
// declaration in a header could not name.
class PinCanvasViewTestAccess {
public:
    // Puts a ready-made document into the history without any mouse events, which lets a test
    // start with notes and strokes at exact positions.
    static void seed(PinCanvasView& canvas, const AnnotationDocument& document) {
        canvas.history_.reset(document);
    }
};

namespace {

// Fully opaque, so the premultiplied format stores it unchanged and grabbed pixels can be compared
// for equality.
constexpr QRgb kImageColor = 0xff2050c0;

class RecordingDelegate : public PinCanvasDelegate {
public:
    int zoomChanges = 0;
    int documentChanges = 0;
    int escapes = 0;
    void canvasDidChangeZoom(PinCanvasView*) override { ++zoomChanges; }
    void canvasDidChangeDocument(PinCanvasView*) override { ++documentChanges; }
    void canvasDidRequestEscape(PinCanvasView*) override { ++escapes; }
    void canvasDidPresentTextEditor(PinCanvasView*) override {}
    void canvasDidDismissTextEditor(PinCanvasView*) override {}
};

QImage solidImage(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(kImageColor);
    return image;
}

// Uses thresholds because smoothed edges and the palette's exact red may vary. The picture's own
// colour (32, 80, 192) fails on both red and blue.
bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90; }

// A canvas in its own window, driven through the window as a user would.
class PinCanvasViewTest : public testing::Test {
protected:
    void SetUp() override { make(solidImage(400, 300), {400, 300}, QSize(400, 300)); }

    // The natural size is passed apart from the pixels and decides the layout. A second call
    // replaces the canvas, so the document starts empty again. The ASSERT inside leaves only this
    // helper when it fails, not the test that called it.
    void make(const QImage& image, Size natural, QSize viewSize) {
        canvas = std::make_unique<PinCanvasView>(image, natural);
        canvas->setDelegate(&delegate);
        canvas->setGeometry(QRect(QPoint(100, 100), viewSize));
        canvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        // Read back after exposure rather than assumed to be (100, 100), since a window manager
        // may place the window elsewhere.
        startPos = canvas->geometry().topLeft();
        // Drops whatever was counted while the canvas was being shown. It assigns to the same
        // object, so the pointer given to the canvas stays valid.
        delegate = RecordingDelegate();
    }

    // The native window exists only once the widget has been shown, so make must have run before
    // any mouse helper is used.
    QWindow* handle() const { return canvas->windowHandle(); }
    // Positions in the canvas as it stood at the start, wherever the window
    // has moved since.
    QPoint local(QPointF p) const { return p.toPoint() - (canvas->geometry().topLeft() - startPos); }
    void press(QPointF p, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(handle(), Qt::LeftButton, mods, local(p));
    }
    // While a drag moves the window, the canvas has shifted before the next event is sent. After a
    // shift of (30, 20), the position (230, 170) is sent as (200, 150), which is the same spot on
    // the screen.
    void moveTo(QPointF p) { QTest::mouseMove(handle(), local(p)); }
    void release(QPointF p, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseRelease(handle(), Qt::LeftButton, mods, local(p));
    }
    // The path needs at least one position. The last one is sent twice, as a move and as the
    // release, and the stroke tests rely on that repeat adding no point: four positions give four
    // points.
    void drag(std::initializer_list<QPointF> path) {
        const QPointF* p = path.begin();
        press(*p);
        for (++p; p != path.end(); ++p) moveTo(*p);
        release(*(path.end() - 1));
    }
    // Goes straight to the widget, not through the window as the mouse helpers do. The default
    // position is the centre of the standard view.
    void wheel(QPoint pixels, QPoint angle, Qt::KeyboardModifiers mods, QPointF at = {200, 150}) {
        QWheelEvent e(at, canvas->mapToGlobal(at), pixels, angle, Qt::NoButton, mods, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(canvas.get(), &e);
    }
    // The tests index this image with view coordinates, which match its pixels at a device pixel
    // ratio of 1.
    QImage shown() const { return canvas->grab().toImage(); }
    // The committed state only. An eraser drag still under way shows in the canvas's
    // shownDocument(), not here.
    const AnnotationDocument& document() const { return canvas->history().document(); }

    // Declared before the canvas so that it is destroyed after it; the canvas holds a plain
    // pointer to it.
    RecordingDelegate delegate;
    std::unique_ptr<PinCanvasView> canvas;
    QPoint startPos;
};

TEST_F(PinCanvasViewTest, PenDragDrawsAStroke) {
    canvas->setTool(PinTool::pen);
    drag({{100, 90}, {160, 120}, {220, 150}, {300, 210}});
    ASSERT_EQ(document().strokes.size(), 1);
    const AnnotationStroke& s = document().strokes[0];
    ASSERT_EQ(s.points.size(), 4);
    // 100 / 400 is 0.25 and 90 / 300 is 0.3; the last point is 300 / 400 and 210 / 300.
    EXPECT_EQ(s.points[0], (Point{0.25, 0.3}));
    EXPECT_EQ(s.points[3], (Point{0.75, 0.7}));
    EXPECT_EQ(s.color, AnnotationColor::Red);
    EXPECT_EQ(s.width, 0.007);
    EXPECT_EQ(delegate.documentChanges, 1);
    EXPECT_FALSE(canvas->isDrawingStroke());

    const QImage img = shown();
    // (190, 135) is halfway between the second and third points, so it proves that the segments
    // are joined, not just the points marked.
    EXPECT_TRUE(isRed(img.pixel(190, 135))) << "on the line";
    EXPECT_TRUE(isRed(img.pixel(300, 210))) << "round end cap";
    EXPECT_EQ(img.pixel(100, 200), kImageColor) << "off the line the image shows";
}

TEST_F(PinCanvasViewTest, PenClickLeavesADotAndClicksOffThePictureNothing) {
    canvas->setTool(PinTool::pen);
    canvas->setPenWidthIndex(7);  // out of range: the middle width, 2.8 pt here
    press({150, 150});
    release({150, 150});
    ASSERT_EQ(document().strokes.size(), 1);
    EXPECT_EQ(document().strokes[0].points.size(), 1);
    EXPECT_EQ(document().strokes[0].width, 0.007);
    const QImage img = shown();
    // The dot is 2.8 points wide around (150, 150), a radius of 1.4. This pixel's centre is about
    // 0.7 away and is covered; the one at y 153 lies beyond the radius.
    EXPECT_TRUE(isRed(img.pixel(149, 149))) << "a dot";
    EXPECT_EQ(img.pixel(150, 153), kImageColor);

    make(solidImage(200, 300), {200, 300}, QSize(400, 300));  // image at x 100 ... 300
    canvas->setTool(PinTool::pen);
    // Where the press lands decides whether a stroke starts. Moving on to x 120, which is inside
    // the picture, must not start one late.
    press({50, 150});  // the dark margin
    moveTo({120, 160});
    release({120, 160});
    EXPECT_TRUE(document().strokes.isEmpty());
    EXPECT_EQ(delegate.documentChanges, 0);
}

TEST_F(PinCanvasViewTest, StrokeSkipsTheMarginAndThinsClosePoints) {
    make(solidImage(200, 300), {200, 300}, QSize(400, 300));  // image at x 100 ... 300
    canvas->setTool(PinTool::pen);
    // The picture begins at x 100 and is 200 wide, so 350 and 380 fall off it and are skipped.
    // What stays is 150, 250 and 290, stored as 0.25, 0.75 and 0.95.
    drag({{150, 100}, {250, 100}, {350, 120}, {380, 200}, {290, 200}});
    ASSERT_EQ(document().strokes.size(), 1);
    // Refers into the current canvas's document, so it must not be read after the next make
    // replaces that canvas.
    const auto& points = document().strokes[0].points;
    ASSERT_EQ(points.size(), 3) << "none off the picture";
    EXPECT_EQ(points[1], (Point{0.75, 1 / 3.0}));
    EXPECT_EQ(points[2], (Point{0.95, 2 / 3.0})) << "joined straight to the last point inside";

    // At 400 % a view point is a quarter of an image point: points closer
    // than half an image point to the last kept one are dropped.
    make(solidImage(100, 75), {100, 75}, QSize(400, 300));
    canvas->setTool(PinTool::pen);
    // 101 is 0.25 image points from 100 and is dropped; 102 is exactly 0.5 away and is kept. 103
    // is measured from 102, not from 100, and is dropped; 110 is kept. That leaves 100, 102 and
    // 110.
    drag({{100, 100}, {101, 100}, {102, 100}, {103, 100}, {110, 100}});
    ASSERT_EQ(document().strokes.size(), 1);
    const auto& thinned = document().strokes[0].points;
    ASSERT_EQ(thinned.size(), 3);
    EXPECT_EQ(thinned[1], (Point{102 / 400.0, 1 / 3.0}));
}

TEST_F(PinCanvasViewTest, UndoStopsAtTheHistoryLimit) {
    canvas->setTool(PinTool::pen);
    // The strokes are 7 points apart, the last at x 388, so all 55 fit in the picture. Each is a
    // history step of its own, five more than the 50 that can be undone.
    for (int i = 0; i < 55; ++i) drag({{10.0 + 7 * i, 20}, {10.0 + 7 * i, 80}});
    ASSERT_EQ(document().strokes.size(), 55);
    delegate.documentChanges = 0;
    for (int i = 0; i < 50; ++i) canvas->undo();
    EXPECT_EQ(document().strokes.size(), 5) << "the oldest steps were dropped";
    EXPECT_FALSE(canvas->history().canUndo());
    EXPECT_EQ(delegate.documentChanges, 50);
    canvas->undo();
    EXPECT_EQ(document().strokes.size(), 5);
    EXPECT_EQ(delegate.documentChanges, 50) << "nothing to undo: no notification";
    canvas->redo();
    EXPECT_EQ(document().strokes.size(), 6);
    EXPECT_TRUE(canvas->history().canRedo());
}

TEST_F(PinCanvasViewTest, EraserDragIsOneUndoStep) {
    canvas->setTool(PinTool::pen);
    for (const double x : {100.0, 200.0, 300.0}) drag({{x, 50}, {x, 250}});
    ASSERT_EQ(document().strokes.size(), 3);
    EXPECT_TRUE(isRed(shown().pixel(200, 150)));
    delegate.documentChanges = 0;

    canvas->setTool(PinTool::eraser);
    // Starts inside the picture but clear of the strokes at x 100, 200 and 300, so the first
    // removal comes from the move, not the press.
    press({50, 150});
    moveTo({100, 150});
    // Until the release only the preview changes, which is what makes the whole drag a single step
    // and a single notification.
    EXPECT_EQ(canvas->shownDocument().strokes.size(), 2) << "erased at once in the preview";
    EXPECT_EQ(document().strokes.size(), 3);
    moveTo({200, 150});
    moveTo({300, 150});
    moveTo({390, 150});
    release({390, 150});
    EXPECT_TRUE(document().strokes.isEmpty());
    EXPECT_EQ(delegate.documentChanges, 1);
    EXPECT_FALSE(isRed(shown().pixel(200, 150)));

    canvas->undo();
    EXPECT_EQ(document().strokes.size(), 3) << "one undo brings back all three";

    // Taken after the undo, when there is something to redo. Recording a new step would normally
    // discard that, so an unchanged answer shows that the empty drag left the history alone.
    const bool couldRedo = canvas->history().canRedo();
    delegate.documentChanges = 0;
    drag({{150, 20}, {150, 280}});  // touches nothing
    EXPECT_EQ(document().strokes.size(), 3);
    EXPECT_EQ(delegate.documentChanges, 0);
    EXPECT_EQ(canvas->history().canRedo(), couldRedo) << "no step recorded";

    press({-5 + 0.0, 150});  // outside the picture: no eraser drag starts
    moveTo({100, 150});
    release({100, 150});
    EXPECT_EQ(document().strokes.size(), 3);
}

TEST_F(PinCanvasViewTest, SelectToolMovesAStrokeWithinThePicture) {
    canvas->setTool(PinTool::pen);
    drag({{100, 100}, {140, 100}});  // x 0.25 ... 0.35 at y 1/3
    canvas->setTool(PinTool::select);
    delegate.documentChanges = 0;

    press({120, 100});
    release({120, 100});
    EXPECT_EQ(delegate.documentChanges, 0) << "a plain click adds no step";

    // A shift of (40, 30) is 0.1 in both directions: x goes from 0.25 to 0.35 and y from 100 / 300
    // to 130 / 300.
    drag({{120, 100}, {160, 130}});
    const auto& moved = document().strokes[0].points;
    EXPECT_DOUBLE_EQ(moved[0].x, 0.35);
    EXPECT_DOUBLE_EQ(moved[0].y, 130 / 300.0);
    EXPECT_EQ(delegate.documentChanges, 1);

    // The right end is at 180 and the pointer travels 239, which would put it at 419. The move is
    // cut short so that this end lands on 400, stored as 1.
    drag({{160, 130}, {399, 130}});  // towards the right edge
    EXPECT_DOUBLE_EQ(document().strokes[0].points[1].x, 1) << "stops at the edge";
    canvas->undo();
    EXPECT_DOUBLE_EQ(document().strokes[0].points[0].x, 0.35);
}

TEST_F(PinCanvasViewTest, KeysZoomWithinTheLimits) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        double before, after;
    };
    // One key step multiplies or divides the scale by 1.25. The rows at 20 and 0.05 sit on the
    // limits, where a further step has no effect.
    const Case cases[] = {
        {"+ zooms in", Qt::Key_Plus, {}, 1, 1.25},
        {"= too", Qt::Key_Equal, {}, 1, 1.25},
        {"- zooms out", Qt::Key_Minus, {}, 1, 0.8},
        {"+ at 20 stays", Qt::Key_Plus, {}, 20, 20},
        {"- at 0.05 stays", Qt::Key_Minus, {}, 0.05, 0.05},
        {"9 is 100 %", Qt::Key_9, {}, 3, 1},
        {"with Ctrl nothing", Qt::Key_9, Qt::ControlModifier, 3, 3},
        {"with Alt nothing", Qt::Key_Plus, Qt::AltModifier, 3, 3},
        {"with Meta nothing", Qt::Key_0, Qt::MetaModifier, 3, 3},
        {"Shift is allowed", Qt::Key_Plus, Qt::ShiftModifier, 1, 1.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row sets its own starting scale, so the rows do not depend on their order.
        canvas->setCustomScale(c.before, std::nullopt);
        QTest::keyClick(canvas.get(), Qt::Key(c.key), c.mods);
        EXPECT_DOUBLE_EQ(canvas->scale(), c.after);
    }
    // The last row leaves a custom scale of 1.25, so finding fit mode here is due to this key.
    QTest::keyClick(canvas.get(), Qt::Key_0);
    EXPECT_TRUE(canvas->zoomMode().isFit());
    QTest::keyClick(canvas.get(), Qt::Key_Escape);
    EXPECT_EQ(delegate.escapes, 1);
}

TEST_F(PinCanvasViewTest, WheelZoomsWithAltOrCtrlAndPansOtherwise) {
    // One mouse-wheel notch (120) is one step of the zoom keys; finer deltas
    // zoom in proportion, so the same turn zooms the same however it is cut.
    struct Case {
        const char* name;
        QPoint pixels, angle;
        Qt::KeyboardModifiers mods;
        int events;
        double factor;
    };
    const double step = PinCanvasView::kZoomStep;
    // The expected factor is the step raised to angle / 120. Ten notches at 1.25 would give about
    // 9.3, hence the cap at 2 per event. Three notches give about 1.95, just under it, so a zoom
    // step above roughly 1.26 would make that row hit the cap.
    const Case cases[] = {
        {"a notch with Alt is one key step", {}, {0, 120}, Qt::AltModifier, 1, step},
        {"Ctrl zooms too, a notch back is one step out", {}, {0, -120}, Qt::ControlModifier, 1, 1 / step},
        {"Alt turns the wheel sideways on X11", {}, {120, 0}, Qt::AltModifier, 1, step},
        {"eight high-resolution eighths make one notch", {}, {0, 15}, Qt::ControlModifier, 8, step},
        {"half a notch is half a step", {}, {0, 60}, Qt::ControlModifier, 1, std::sqrt(step)},
        {"three notches", {}, {0, 360}, Qt::ControlModifier, 1, step * step * step},
        {"the angle wins over a touchpad's pixels", {0, 10}, {0, 120}, Qt::ControlModifier, 1, step},
        {"pixels alone: 60 make a notch", {0, 60}, {}, Qt::ControlModifier, 1, step},
        {"a burst doubles at most", {}, {0, 1200}, Qt::ControlModifier, 1, 2},
        {"and halves at least", {}, {0, -1200}, Qt::ControlModifier, 1, 0.5},
        {"no delta", {}, {}, Qt::AltModifier, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->setCustomScale(1, std::nullopt);
        for (int i = 0; i < c.events; ++i) wheel(c.pixels, c.angle, c.mods);
        // Eight events each multiply by the eighth root of the step, so rounding builds up and an
        // exact comparison would be too strict.
        EXPECT_NEAR(canvas->scale(), c.factor, 1e-12);
    }

    // Plain wheel: nothing over an image that fits, 10 pt per line or 1 pt
    // per pixel over a larger one.
    canvas->zoomToFit();
    wheel({}, {0, -120}, {});
    EXPECT_EQ(canvas->currentImageRect().origin, (Point{0, 0}));
    // Anchoring at the corner leaves the origin at (0, 0). The picture is now 800 by 600, with
    // room to pan left and up, and the origin equals the pan distance.
    canvas->setCustomScale(2, QPointF(0, 0));
    const int zooms = delegate.zoomChanges;
    wheel({}, {0, -240}, {});
    EXPECT_EQ(canvas->currentImageRect().origin, (Point{0, -20}));
    // Panning prefers the pixels where zooming prefers the angle: the origin moves by (-7, -3),
    // from (0, -20) to (-7, -23), and the angle of a full notch is ignored.
    wheel({-7, -3}, {-120, -120}, {});
    EXPECT_EQ(canvas->currentImageRect().origin, (Point{-7, -23}));
    EXPECT_EQ(delegate.zoomChanges, zooms) << "a pan is no zoom change";
}

TEST_F(PinCanvasViewTest, PinchZoomsAboutThePointer) {
    const auto pinch = [&](double magnification, QPointF at) {
        QNativeGestureEvent e(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                              canvas->mapToGlobal(at), magnification, QPointF());
        QApplication::sendEvent(canvas.get(), &e);
    };
    // The scale is multiplied by 1 + 0.5. To keep (100, 75) in place the origin becomes 100 - 150
    // = -50 and 75 - 112.5 = -37.5.
    pinch(0.5, {100, 75});
    EXPECT_DOUBLE_EQ(canvas->scale(), 1.5);
    EXPECT_EQ(canvas->currentImageRect().origin, (Point{-50, -37.5})) << "the point under the fingers stays";
    // Asks for 1.5 * 101 = 151.5 and ends at the upper limit of 20, so a pinch has no cap of 2 per
    // event as the wheel does.
    pinch(100, {100, 75});
    EXPECT_DOUBLE_EQ(canvas->scale(), 20) << "only the scale limits bound it";
}

TEST_F(PinCanvasViewTest, DoubleClickTogglesFitAndActualSize) {
    canvas->setTool(PinTool::select);
    QTest::mouseDClick(handle(), Qt::LeftButton, {}, QPoint(200, 150));
    // Fit already gives a scale of 1 here, so only the mode can show that the double click did
    // something.
    EXPECT_EQ(canvas->zoomMode(), PinCanvasView::ZoomMode::custom(1)) << "fit at 100 % becomes custom 100 %";
    QTest::mouseDClick(handle(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_TRUE(canvas->zoomMode().isFit());
    canvas->setCustomScale(3, std::nullopt);
    QTest::mouseDClick(handle(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(canvas->zoomMode(), PinCanvasView::ZoomMode::custom(1));
}

TEST_F(PinCanvasViewTest, ResizeReportsZoomAndKeepsACustomScale) {
    // In fit mode the tighter side decides: 200 / 400 is 0.5 and 300 / 300 is 1.
    canvas->resize(200, 300);
    EXPECT_DOUBLE_EQ(canvas->scale(), 0.5);
    EXPECT_EQ(delegate.zoomChanges, 1);
    canvas->setCustomScale(1.5, QPointF(0, 0));
    canvas->resize(300, 300);
    EXPECT_DOUBLE_EQ(canvas->scale(), 1.5);
    EXPECT_EQ(canvas->currentImageRect().origin, (Point{0, 0}));
    // Two more than before: the custom scale and the second resize, which is reported although the
    // scale stays at 1.5.
    EXPECT_EQ(delegate.zoomChanges, 3);
}

TEST_F(PinCanvasViewTest, SpaceDragPansEvenWithThePen) {
    canvas->setTool(PinTool::pen);
    // At twice the size the picture is larger than the view, which leaves room for the pan of
    // (-100, -50).
    canvas->setCustomScale(2, QPointF(0, 0));
    QTest::keyPress(canvas.get(), Qt::Key_Space);
    EXPECT_EQ(canvas->cursor().shape(), Qt::OpenHandCursor);
    drag({{200, 150}, {150, 120}, {100, 100}});
    EXPECT_EQ(canvas->currentImageRect().origin, (Point{-100, -50}));
    EXPECT_TRUE(document().strokes.isEmpty());
    QTest::keyRelease(canvas.get(), Qt::Key_Space);
    EXPECT_FALSE(canvas->isSpaceDown());
    EXPECT_EQ(canvas->cursor().shape(), Qt::CrossCursor) << "the tool's cursor is back";
}

TEST_F(PinCanvasViewTest, CtrlDragMovesTheWindowWhateverTheTool) {
    canvas->setTool(PinTool::pen);
    press({200, 150}, Qt::ControlModifier);
    moveTo({230, 170});
    release({230, 170}, Qt::ControlModifier);
    EXPECT_EQ(canvas->geometry().topLeft(), startPos + QPoint(30, 20));
    EXPECT_TRUE(document().strokes.isEmpty());

    // With the select tool a plain drag moves the window while the image fits.
    canvas->setTool(PinTool::select);
    // Positions still count from where the window first stood. It was at (30, 20) from there and
    // moves by (-10, -10), which gives (20, 10).
    drag({{200, 150}, {190, 140}});
    EXPECT_EQ(canvas->geometry().topLeft(), startPos + QPoint(20, 10));
}

TEST_F(PinCanvasViewTest, LiveRefreshKeepsTheAnnotations) {
    canvas->setTool(PinTool::pen);
    drag({{100, 100}, {140, 100}});
    const int zooms = delegate.zoomChanges;
    // The new image has twice the pixels, but the layout follows the natural size, so the strokes
    // and the 400 by 300 size stay. The zoom is reported all the same.
    canvas->updateImage(solidImage(800, 600), {0, 0});
    EXPECT_EQ(canvas->naturalSize(), (Size{400, 300})) << "a zero size keeps the old one";
    EXPECT_EQ(delegate.zoomChanges, zooms + 1);
    EXPECT_EQ(document().strokes.size(), 1);
    EXPECT_EQ(canvas->image().width(), 800);
    // With a natural size of 800 by 600 in a 400 by 300 view, fit now means a scale of 0.5.
    canvas->updateImage(solidImage(800, 600), {800, 600});
    EXPECT_DOUBLE_EQ(canvas->scale(), 0.5);
}

AnnotationText note(Point position) {
    AnnotationText t;
    t.id = QUuid::createUuid();
    t.text = QStringLiteral("Hello there");
    t.position = position;
    t.color = AnnotationColor::Black;
    t.fontSize = 0.08;
    t.maxWidth = 0.5;
    return t;
}

// Runs from x 20 to x 380 in the standard view, so it sticks out on both sides of a note and can
// be hit on its own at x 300.
AnnotationStroke horizontalStroke(double y) {
    AnnotationStroke s;
    s.id = QUuid::createUuid();
    s.points = {{0.05, y}, {0.95, y}};
    s.width = 0.01;
    return s;
}

TEST_F(PinCanvasViewTest, NotesAreDrawnHitMovedAndErased) {
    const AnnotationText hello = note({0.1, 0.1});
    // The box depends on the fonts installed, so the positions below are worked out from it. The
    // minimum width also matters later: with more than 10 points on each side of the centre, a
    // drag to x 395 is sure to reach the edge at 400.
    const Size box = AnnotationTextRenderer::size(hello, {400, 300}, 1);
    ASSERT_GT(box.width, 20);
    ASSERT_GT(box.height, 10);
    // A stroke runs through the note's box.
    const double strokeY = 0.1 + box.height / 2 / 300;
    AnnotationDocument doc;
    doc.addStroke(horizontalStroke(strokeY));
    doc.addText(hello);
    PinCanvasViewTestAccess::seed(*canvas, doc);

    // The centre of the note's box, whose corner is at 0.1 * 400 = 40 and 0.1 * 300 = 30. The
    // stroke passes through this same point.
    const QPointF inside(40 + box.width / 2, 30 + box.height / 2);
    EXPECT_TRUE(canvas->annotationHit(inside));
    EXPECT_TRUE(canvas->annotationHit({300, 300 * strokeY})) << "the stroke outside the note";
    EXPECT_FALSE(canvas->annotationHit({200, 250}));
    EXPECT_NE(shown().pixel(int(40 + box.width / 2), 33), kImageColor) << "the note's box is drawn";

    // Where the note lies over the stroke the note moves.
    canvas->setTool(PinTool::select);
    drag({inside, inside + QPointF(30, 40)});
    ASSERT_EQ(document().texts.size(), 1);
    EXPECT_DOUBLE_EQ(document().texts[0].position.x, 0.1 + 30 / 400.0);
    EXPECT_DOUBLE_EQ(document().texts[0].position.y, 0.1 + 40 / 300.0);
    EXPECT_EQ(document().strokes[0], doc.strokes[0]);

    // Towards the right edge it stops when its box touches the edge.
    const QPointF now(70 + box.width / 2, 70 + box.height / 2);
    // The note's left side is now at 70 after the move by 30. Only its position may stop the drag,
    // so the expected value is the picture's width less the box, as a fraction.
    drag({now, QPointF(395, now.y())});
    EXPECT_NEAR(document().texts[0].position.x, 1 - box.width / 400, 1e-9);

    // One eraser event takes the stroke and the note under the pointer.
    PinCanvasViewTestAccess::seed(*canvas, doc);
    canvas->setTool(PinTool::eraser);
    delegate.documentChanges = 0;
    // No move in between: the press alone has to catch both annotations, and the single undo after
    // it has to restore both.
    press(inside);
    release(inside);
    EXPECT_TRUE(document().isEmpty());
    EXPECT_EQ(delegate.documentChanges, 1);
    canvas->undo();
    EXPECT_EQ(document(), doc);
}

}  // namespace
}  // namespace tolva
