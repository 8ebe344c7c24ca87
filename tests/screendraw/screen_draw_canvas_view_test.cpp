/*
 * Drives the drawing canvas with mouse and key events and checks the document that comes out of
 * its history, the change and exit callbacks, the note editor, the painted pixels and the colour
 * tools. A gesture is a press, moves and a release; while it runs, tests can look at the live
 * state, and afterwards doc() shows what was stored. Stored positions are fractions of the canvas
 * size, so expectations multiply by kW or kH to get back to canvas points. Timed feedback runs on
 * a fake scheduler that the tests advance by hand.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "core/annotation_text_renderer.h"
#include "platform/fake/fake_scheduler.h"
#include "screendraw/screen_draw_canvas_view.h"
#include "support/hud.h"

namespace tolva {
namespace {

// Width and height differ, so a value scaled by the wrong axis shows up. Stroke widths are
// fractions of kW and font sizes fractions of kH: a 4-point pen is 4 / 400 = 0.01, 20-point text
// 20 / 300.
constexpr int kW = 400;
constexpr int kH = 300;

AnnotationStroke stroke(QList<Point> points, AnnotationStrokeKind kind = AnnotationStrokeKind::freehand,
                        double width = 4.0 / kW) {
    return AnnotationStroke{QUuid::createUuid(), std::move(points), AnnotationColor::Red, width, kind};
}

AnnotationText note(const QString& text, Point position, double fontSize = 20.0 / kH) {
    return AnnotationText{QUuid::createUuid(), text, position, AnnotationColor::Blue, fontSize, 0.5};
}

// A canvas of 400 × 300 points in its own window, driven by mouse and key
// events sent as the window would deliver them.
class ScreenDrawCanvasTest : public testing::Test {
protected:
    void SetUp() override {
        hud = std::make_unique<HUD>(scheduler, [] { return false; });
        canvas = std::make_unique<ScreenDrawCanvasView>(scheduler, hud.get());
        canvas->resize(kW, kH);
        canvas->setScreenFrame(Rect(0, 0, kW, kH), {});
        canvas->onChange = [this] { ++changes; };
        canvas->onExit = [this] { ++exits; };
        canvas->show();
        // A failed ASSERT in SetUp keeps the test body from running, so no test sends events to a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    }

    // button is the one that caused the event, buttons are those held after it. A drag move
    // therefore has no button but the left one held, a release names the left button with none
    // held, and a hover has neither.
    void send(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers mods = {}) {
        QMouseEvent e(type, p, canvas->mapToGlobal(p), button, buttons, mods);
        QApplication::sendEvent(canvas.get(), &e);
    }
    void press(QPointF p, Qt::KeyboardModifiers mods = {}) {
        send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
    }
    void moveTo(QPointF p, Qt::KeyboardModifiers mods = {}) {
        send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, mods);
    }
    void hover(QPointF p) { send(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
    void release(QPointF p, Qt::KeyboardModifiers mods = {}) {
        send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
    }
    // The end point arrives twice, once as a move and once with the release, so a tool must not
    // count the second as a further step.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = {}) {
        press(from, mods);
        moveTo(to, mods);
        release(to, mods);
    }
    // Refers to the live document in the history, so take references from it after an action and
    // drop them before the next one.
    const AnnotationDocument& doc() const { return canvas->history().document(); }
    // The image has ratio times as many pixels each way, but with its device pixel ratio set the
    // canvas still paints in 400 × 300 points. At ratio 2, canvas point (60, 30) is read from
    // pixel (120, 60).
    QImage render(double ratio) {
        QImage image(QSize(int(kW * ratio), int(kH * ratio)), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        canvas->render(&image);
        return image;
    }

    // Members are destroyed in reverse order, so the canvas goes before the HUD and the scheduler
    // it was given.
    FakeScheduler scheduler;
    std::unique_ptr<HUD> hud;
    std::unique_ptr<ScreenDrawCanvasView> canvas;
    int changes = 0;
    int exits = 0;
};

// --- Shapes and pen ---------------------------------------------------------

struct ShapeCase {
    const char* name;
    ScreenDrawTool tool;
    QPointF delta;
    bool shift;
    QPointF expectedEnd;  // relative to the start, canvas points
};

// With Shift, lines and arrows turn to the nearest multiple of 45 degrees and keep their length:
// (10, 4) lies at about 22 degrees and becomes (10.77, 0). Rectangles and ellipses take the longer
// side for both axes and keep the sign of each: (3, -12) becomes (12, -12).
TEST_F(ScreenDrawCanvasTest, ShapesEndWhereTheDragEndsAndShiftConstrainsThem) {
    // The length of (10, 9) is 13.45; along the diagonal that is 13.45 / 1.414 = 9.51 on each
    // axis.
    const double diagonal = std::hypot(10.0, 9.0) / std::sqrt(2.0);
    const ShapeCase cases[] = {
        {"line free", ScreenDrawTool::line, {10, 4}, false, {10, 4}},
        {"line snapped flat", ScreenDrawTool::line, {10, 4}, true, {std::hypot(10.0, 4.0), 0}},
        {"arrow snapped diagonal", ScreenDrawTool::arrow, {10, 9}, true, {diagonal, diagonal}},
        {"arrow snapped up", ScreenDrawTool::arrow, {1, -10}, true, {0, -std::hypot(1.0, 10.0)}},
        {"rectangle square", ScreenDrawTool::rectangle, {-10, 4}, true, {-10, 10}},
        {"ellipse circle", ScreenDrawTool::ellipse, {3, -12}, true, {12, -12}},
        {"ellipse free", ScreenDrawTool::ellipse, {3, -12}, false, {3, -12}},
    };
    const QPointF start(100, 100);
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty document, so front() below is the stroke just drawn.
        canvas->resetHistory({});
        canvas->setTool(c.tool);
        const Qt::KeyboardModifiers mods = c.shift ? Qt::ShiftModifier : Qt::NoModifier;
        drag(start, start + c.delta, mods);
        ASSERT_EQ(doc().strokes.size(), 1);
        const AnnotationStroke& s = doc().strokes.front();
        EXPECT_EQ(s.kind, *c.tool.shapeKind());
        ASSERT_EQ(s.points.size(), 2);
        EXPECT_NEAR(s.points[0].x * kW, start.x(), 1e-9);
        EXPECT_NEAR(s.points[1].x * kW - start.x(), c.expectedEnd.x(), 1e-6);
        EXPECT_NEAR(s.points[1].y * kH - start.y(), c.expectedEnd.y(), 1e-6);
        EXPECT_NEAR(s.width, 4.0 / kW, 1e-12);
    }
}

TEST_F(ScreenDrawCanvasTest, ShiftCloserThanAHundredthOfAPointLeavesTheEndAlone) {
    canvas->setTool(ScreenDrawTool::line);
    press({100, 100});
    // The pointer is only 0.007 from the start, where a direction means little. The button stays
    // down, so the result is read from the live stroke, before anything reaches the history.
    moveTo({100.005, 100.005}, Qt::ShiftModifier);
    ASSERT_TRUE(canvas->liveStroke());
    EXPECT_NEAR(canvas->liveStroke()->points[1].x * kW, 100.005, 1e-9);
    EXPECT_NEAR(canvas->liveStroke()->points[1].y * kH, 100.005, 1e-9);
}

TEST_F(ScreenDrawCanvasTest, ConstrainedShapesAndStrokePointsAreClampedToTheCanvas) {
    canvas->setTool(ScreenDrawTool::rectangle);
    // The x of 420 is cut to 400 first, leaving a drag of (10, 10). If the square were made first,
    // its side would be 30 and its lower edge at 130.
    drag({390, 100}, {420, 110}, Qt::ShiftModifier);
    ASSERT_EQ(doc().strokes.size(), 1);
    EXPECT_DOUBLE_EQ(doc().strokes[0].points[1].x, 1.0);
    // The end is clamped before the square is made: 10 × 10 from the start.
    EXPECT_NEAR(doc().strokes[0].points[1].y * kH, 110, 1e-6);
    canvas->setTool(ScreenDrawTool::pen);
    // Pen points are clamped on each axis by itself: (-50, 500) becomes (0, 300), stored as (0,
    // 1).
    drag({10, 10}, {-50, 500});
    EXPECT_EQ(doc().strokes[1].points.back(), (Point{0, 1}));
}

TEST_F(ScreenDrawCanvasTest, ShortShapesAreDroppedButAOnePointPenStrokeCounts) {
    canvas->setTool(ScreenDrawTool::line);
    drag({100, 100}, {102, 102});  // 2.8 points
    press({50, 50});
    release({50, 50});
    EXPECT_TRUE(doc().strokes.isEmpty());
    // A dropped shape must not be reported as a change either.
    EXPECT_EQ(changes, 0);
    drag({100, 100}, {103, 100});  // exactly 3 points
    EXPECT_EQ(doc().strokes.size(), 1);

    canvas->setTool(ScreenDrawTool::pen);
    press({200, 200});
    release({200, 200});
    ASSERT_EQ(doc().strokes.size(), 2);
    EXPECT_EQ(doc().strokes[1].points.size(), 1);
    // One change for the 3-point line and one for the pen dot.
    EXPECT_EQ(changes, 2);
}

// No tool is chosen here, so this relies on a fresh canvas starting with the pen. Distance is
// measured from the last stored point, not from the last event, so small movements back and forth
// add nothing.
TEST_F(ScreenDrawCanvasTest, PenPointsCloserThanTheSpacingAreNotStored) {
    press({100, 100});
    moveTo({100.2, 100.2});  // 0.28 from the last point
    moveTo({100.1, 100});    // back and forth
    moveTo({100.4, 100});    // 0.4: kept
    moveTo({100.5, 100.2});  // 0.22 from the kept one
    release({100.5, 100.2});
    ASSERT_EQ(doc().strokes.size(), 1);
    // The point from the press and the one at 100.4. The release lies within the spacing too and
    // adds no third.
    EXPECT_EQ(doc().strokes[0].points.size(), 2);
}

// --- Eraser and move --------------------------------------------------------

TEST_F(ScreenDrawCanvasTest, EraserToleranceFollowsThePenWidth) {
    // The tolerance is 1.6 times the pen width but at least 8: a width of 4 would give 6.4 and is
    // raised to 8, while 7 gives 11.2.
    const struct {
        double penWidth;
        double tolerance;
    } cases[] = {{2, 8}, {4, 8}, {7, 11.2}, {11, 17.6}};
    for (const auto& c : cases) {
        canvas->setPenWidth(c.penWidth);
        EXPECT_NEAR(canvas->hitTolerance(), c.tolerance, 1e-9);
    }
    // A hairline stroke along y = 100: hit 8 points away with a 2-point pen,
    // missed 9 points away.
    canvas->setPenWidth(2);
    // Width 0 gives the stroke no thickness of its own, so the distances of 9 and 8 test the
    // tolerance alone. Exactly 8 still counts as a hit.
    canvas->resetHistory(AnnotationDocument{{stroke({{0.1, 100.0 / kH}, {0.9, 100.0 / kH}}, {}, 0)}, {}});
    canvas->setTool(ScreenDrawTool::eraser);
    press({200, 109});
    release({200, 109});
    EXPECT_EQ(doc().strokes.size(), 1);
    press({200, 108});
    release({200, 108});
    EXPECT_TRUE(doc().strokes.isEmpty());
}

// The strokes lie at y = 150, 180 and 210, further apart than the tolerance, so one pointer
// position reaches only one of them. The note starts at (180, 135), over the first stroke.
TEST_F(ScreenDrawCanvasTest, EraserTakesTheNoteFirstAndOneItemPerStep) {
    AnnotationDocument d;
    d.addStroke(stroke({{0.1, 0.5}, {0.9, 0.5}}));
    d.addStroke(stroke({{0.1, 0.6}, {0.9, 0.6}}));
    d.addStroke(stroke({{0.1, 0.7}, {0.9, 0.7}}));
    d.addText(note(QStringLiteral("Hi"), {0.45, 0.45}));
    canvas->resetHistory(d);
    canvas->setTool(ScreenDrawTool::eraser);
    // On the note, which lies over the first stroke.
    press({190, 150});
    EXPECT_TRUE(doc().texts.isEmpty());
    EXPECT_EQ(doc().strokes.size(), 3);
    // The note is gone now, so the same height finds the stroke that was under it. Each move then
    // takes one stroke, and the release at the last place finds nothing more.
    moveTo({60, 150});
    moveTo({60, 180});
    moveTo({60, 210});
    release({60, 210});
    EXPECT_TRUE(doc().strokes.isEmpty());
    EXPECT_EQ(changes, 4);
    // Erasures in one gesture are separate steps, so a single undo brings back only the last
    // stroke.
    canvas->undo();
    EXPECT_EQ(doc().strokes.size(), 1);
}

TEST_F(ScreenDrawCanvasTest, MovingStopsAtTheEdgeAndAZeroMoveMakesNoStep) {
    const AnnotationText n = note(QStringLiteral("Edge"), {0.5, 0.5});
    const AnnotationStroke s = stroke({{0.2, 0.2}, {0.3, 0.25}});
    canvas->resetHistory(AnnotationDocument{{s}, {n}});
    canvas->setTool(ScreenDrawTool::move);

    // The width of the text depends on the font, so the expected stop is worked out from the
    // renderer's own measurement.
    const Size box = AnnotationTextRenderer::size(n, Size{kW, kH}, 1);
    // The note starts at (200, 150) and is asked to move by (194, 5). Only x is stopped by the
    // edge; y still moves the full 5, to 155.
    drag({205, 155}, {399, 160});
    const AnnotationText& moved = doc().texts.front();
    EXPECT_NEAR(moved.position.x * kW + box.width, kW, 1e-6);
    EXPECT_NEAR(moved.position.y * kH, 155, 1e-6);
    EXPECT_EQ(changes, 1);

    // The stroke runs from x = 80 to 120 and the drag asks for -95. The move is cut to -80 for
    // both points, giving 0 and 40, so the stroke keeps its shape instead of being squashed
    // against the edge.
    drag({100, 67.5}, {5, 67.5});  // the stroke's left end stops at 0
    EXPECT_NEAR(doc().strokes.front().points[0].x, 0, 1e-12);
    EXPECT_NEAR(doc().strokes.front().points[1].x, 0.1, 1e-12);
    EXPECT_EQ(changes, 2);

    // The stroke now runs from (0, 60) to (40, 75), so this press picks it up at its middle.
    // Letting go without moving records no step but must still end the move.
    drag({20, 67.5}, {20, 67.5});
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(canvas->movingStrokeId());
}

TEST_F(ScreenDrawCanvasTest, UndoKeepsFiftyStepsAndClearOfNothingLeavesRedo) {
    for (int i = 0; i < 55; ++i) {
        press({10.0 + i, 10});
        release({10.0 + i, 10});
    }
    int undone = 0;
    while (canvas->history().canUndo()) {
        canvas->undo();
        ++undone;
    }
    EXPECT_EQ(undone, 50);
    // The history drops its oldest steps beyond fifty, so the first five dots can no longer be
    // undone.
    EXPECT_EQ(doc().strokes.size(), 5);
    canvas->undo();  // nothing left: no change reported
    EXPECT_EQ(changes, 55 + 50);

    canvas->resetHistory({});
    press({10, 10});
    release({10, 10});
    canvas->undo();
    ASSERT_TRUE(canvas->history().canRedo());
    const int before = changes;
    // The document is empty after the undo. If clearing it counted as a step, the dot waiting for
    // redo would be lost.
    canvas->clear();
    EXPECT_TRUE(canvas->history().canRedo());
    EXPECT_EQ(changes, before);
    canvas->redo();
    canvas->clear();
    EXPECT_TRUE(doc().isEmpty());
    // One change for the redo and one for the clear that had something to remove.
    EXPECT_EQ(changes, before + 2);
}

TEST_F(ScreenDrawCanvasTest, SecondaryClickAndEscapeAskToExit) {
    // The press alone is enough, no release follows. With Escape that makes two requests to exit;
    // leaving is up to the callback.
    send(QEvent::MouseButtonPress, {10, 10}, Qt::RightButton, Qt::RightButton);
    QTest::keyClick(canvas.get(), Qt::Key_Escape);
    EXPECT_EQ(exits, 2);
}

TEST_F(ScreenDrawCanvasTest, ChoosingTheSameToolKeepsTheRulerAndAnotherClearsIt) {
    // A finished measurement stays on the canvas after the release, so it is setTool that decides
    // when it goes.
    canvas->setTool(ScreenDrawTool::ruler);
    drag({10, 10}, {110, 10});
    canvas->setTool(ScreenDrawTool::ruler);
    EXPECT_TRUE(canvas->rulerEnd());
    canvas->setTool(ScreenDrawTool::inspector);
    EXPECT_FALSE(canvas->rulerStart());
    EXPECT_FALSE(canvas->rulerEnd());
}

// --- Text notes -------------------------------------------------------------

TEST_F(ScreenDrawCanvasTest, TypingANoteAndClickingElsewhereStoresItOnce) {
    canvas->setTool(ScreenDrawTool::text);
    press({50, 60});
    release({50, 60});
    ASSERT_TRUE(canvas->textEditor());
    QTest::keyClicks(canvas->textEditor(), QStringLiteral("  hello"));
    // Return adds a line break and does not end the edit, which is why the stored text ends in a
    // newline. Leading spaces are kept as well.
    QTest::keyClick(canvas->textEditor(), Qt::Key_Return);
    // The click elsewhere takes the focus first (ending the edit), then
    // arrives as a press.
    canvas->setFocus(Qt::MouseFocusReason);
    press({250, 200});
    release({250, 200});
    // The click that ends an edit must not open another note at its own place, nor store the first
    // one again: one text and one change.
    EXPECT_FALSE(canvas->textEditor());
    ASSERT_EQ(doc().texts.size(), 1);
    EXPECT_EQ(doc().texts[0].text, QStringLiteral("  hello\n"));
    EXPECT_NEAR(doc().texts[0].position.x, 50.0 / kW, 1e-12);
    EXPECT_NEAR(doc().texts[0].fontSize, 20.0 / kH, 1e-12);
    EXPECT_EQ(changes, 1);
}

TEST_F(ScreenDrawCanvasTest, BlankNotesAreNeverStoredAndEmptyingOneRemovesIt) {
    canvas->setTool(ScreenDrawTool::text);
    canvas->beginNewText({50, 60});
    // Spaces and a line break alone still count as blank, so the commit leaves no note, no change
    // and no step.
    QTest::keyClicks(canvas->textEditor(), QStringLiteral("  "));
    QTest::keyClick(canvas->textEditor(), Qt::Key_Return);
    QTest::keyClicks(canvas->textEditor(), QStringLiteral(" "));
    canvas->commitTextEditing();
    EXPECT_TRUE(doc().texts.isEmpty());
    EXPECT_EQ(changes, 0);

    const AnnotationText n = note(QStringLiteral("Keep"), {0.2, 0.2});
    canvas->resetHistory(AnnotationDocument{{}, {n}});
    canvas->beginEditing(n.id);
    canvas->commitTextEditing();  // unchanged
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(canvas->history().canUndo());

    canvas->beginEditing(n.id);
    // Emptying a stored note is a removal with its own undo step, and undo has to restore it equal
    // in every field, id included.
    canvas->textEditor()->selectAll();
    QTest::keyClick(canvas->textEditor(), Qt::Key_Delete);
    canvas->commitTextEditing();
    EXPECT_TRUE(doc().texts.isEmpty());
    EXPECT_EQ(changes, 1);
    canvas->undo();
    EXPECT_EQ(doc().texts.front(), n);
}

TEST_F(ScreenDrawCanvasTest, UndoWhileEditingCommitsFirstAndCancelKeepsTheNote) {
    const AnnotationText n = note(QStringLiteral("Old"), {0.2, 0.2});
    canvas->resetHistory(AnnotationDocument{{}, {n}});
    canvas->beginEditing(n.id);
    // Undo first commits "Old more" as a step and then takes back that step, which leads to "Old"
    // again. Without the commit there would be no step to undo.
    QTest::keyClicks(canvas->textEditor(), QStringLiteral(" more"));
    canvas->undo();
    EXPECT_EQ(doc().texts.front(), n);

    canvas->beginEditing(n.id);
    QTest::keyClicks(canvas->textEditor(), QStringLiteral(" gone"));
    // Cancel throws the typed text away and leaves the stored note as it was.
    canvas->cancelTextEditing();
    EXPECT_EQ(doc().texts.front(), n);
}

TEST_F(ScreenDrawCanvasTest, NewNotesKeepOutOfTheBottomAndNearTheEdgeStillGetAWrapWidth) {
    canvas->setTool(ScreenDrawTool::text);
    // 299 / 300 would put the note at 0.997, almost off the canvas; the position is held at 0.95,
    // which is y = 285.
    canvas->beginNewText({100, 299});
    EXPECT_NEAR(canvas->editingPosition().y, 0.95, 1e-12);
    canvas->cancelTextEditing();

    // Only 2 points remain to the right edge, too little for a letter. The wrap width then falls
    // back to a minimum of at least three font sizes, 60 points here, and at least 0.03 of the
    // canvas width.
    canvas->beginNewText({398, 10});
    const double pt = 20;  // the semibold font at the text size
    EXPECT_GE(canvas->editingMaxWidth() * kW, 3 * pt - 1e-9);
    EXPECT_GE(canvas->editingMaxWidth(), 0.03);
    ASSERT_TRUE(canvas->textEditor());
    EXPECT_GE(canvas->textEditor()->frame().width(), 40);
    // 1.4 × 20 for a line plus 0.28 × 20 above and below makes 39.2 points. The small allowance
    // covers floating-point rounding.
    EXPECT_GE(canvas->textEditor()->frame().height(), 1.4 * pt + 2 * 0.28 * pt - 1e-9);
}

TEST_F(ScreenDrawCanvasTest, ChangingTheTextSizeWhileEditingKeepsTextCaretAndIdentity) {
    const AnnotationText n = note(QStringLiteral("Hello"), {0.2, 0.2});
    canvas->resetHistory(AnnotationDocument{{}, {n}});
    canvas->beginEditing(n.id);
    // The caret is put inside the word, not at its end, so a reset to either end by the size
    // change would be noticed.
    QTextCursor c = canvas->textEditor()->textCursor();
    c.setPosition(2);
    canvas->textEditor()->setTextCursor(c);
    canvas->setTextFontSize(36);
    ASSERT_TRUE(canvas->textEditor());
    EXPECT_EQ(canvas->textEditor()->toPlainText(), QStringLiteral("Hello"));
    EXPECT_EQ(canvas->textEditor()->textCursor().position(), 2);
    EXPECT_EQ(canvas->editingTextId(), n.id);
    // Typed after the second letter, so "Heyllo" shows that the caret works where it is reported.
    // The commit updates the existing note under its old id and adds no second one.
    QTest::keyClicks(canvas->textEditor(), QStringLiteral("y"));
    canvas->commitTextEditing();
    ASSERT_EQ(doc().texts.size(), 1);
    EXPECT_EQ(doc().texts[0].id, n.id);
    EXPECT_EQ(doc().texts[0].text, QStringLiteral("Heyllo"));
    EXPECT_NEAR(doc().texts[0].fontSize, 36.0 / kH, 1e-12);
    // Sizes above the maximum are cut to 96, not refused.
    canvas->setTextFontSize(200);
    EXPECT_EQ(canvas->textFontSize(), 96);
}

TEST_F(ScreenDrawCanvasTest, DraggingTheWidthHandleFixesTheWrapWidth) {
    canvas->beginNewText({50, 50});
    QTest::keyClicks(canvas->textEditor(), QStringLiteral("ab"));
    const double narrow = canvas->textEditor()->frame().width();
    // Calls what the handle reports while dragged; the value is a change in width, not the new
    // width.
    canvas->textEditor()->onResize(60);
    EXPECT_TRUE(canvas->editorWidthIsManual());
    const double wide = canvas->textEditor()->frame().width();
    EXPECT_NEAR(wide, narrow + 60, 1e-6);
    // Until now the width followed the text. Once it is set by hand, deleting a letter must not
    // shrink the editor.
    QTest::keyClick(canvas->textEditor(), Qt::Key_Backspace);
    EXPECT_NEAR(canvas->textEditor()->frame().width(), wide, 1e-6);
}

// --- Rendering --------------------------------------------------------------

bool isRed(QRgb c) { return qAlpha(c) > 200 && qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90; }

// Runs the fixture's canvas at each device pixel ratio given by the parameter.
class ScreenDrawCanvasRenderTest : public ScreenDrawCanvasTest, public testing::WithParamInterface<double> {};

TEST_P(ScreenDrawCanvasRenderTest, InkLandsOnItsPixelsAtEveryRatio) {
    const double r = GetParam();
    AnnotationDocument d;
    d.addStroke(stroke({{100.0 / kW, 50.0 / kH}}, {}, 10.0 / kW));                              // a dot
    d.addStroke(stroke({{0.5, 0.5}, {0.5 + 0.4 / kW, 0.7}}, AnnotationStrokeKind::rectangle));  // too thin
    d.addStroke(stroke({{0.1, 0.9}, {0.3, 0.9}}, AnnotationStrokeKind::line));
    canvas->resetHistory(d);
    const QImage image = render(r);
    const auto at = [&](double x, double y) { return image.pixel(int(x * r), int(y * r)); };
    // The dot has a radius of 5 around (100, 50), so 103 is inside and 107 outside.
    EXPECT_TRUE(isRed(at(100, 50)));
    EXPECT_TRUE(isRed(at(103, 50)));
    EXPECT_EQ(qAlpha(at(107, 50)), 0);
    EXPECT_EQ(qAlpha(at(200, 180)), 0);  // the thin rectangle drew nothing
    // A 4-point line along y = 270 covers 268 to 272, so 275 must stay clear.
    EXPECT_TRUE(isRed(at(80, 270)));
    EXPECT_EQ(qAlpha(at(80, 275)), 0);
    EXPECT_EQ(qAlpha(at(300, 20)), 0);
}

TEST_P(ScreenDrawCanvasRenderTest, AMovedItemIsPaintedOnceAndAnEditedNoteNotAtAll) {
    const double r = GetParam();
    const AnnotationStroke s = stroke({{0.1, 0.1}, {0.2, 0.1}}, AnnotationStrokeKind::line, 6.0 / kW);
    const AnnotationText n = note(QStringLiteral("Note"), {0.6, 0.6});
    canvas->resetHistory(AnnotationDocument{{s}, {n}});
    canvas->setTool(ScreenDrawTool::move);
    press({60, 30});
    moveTo({60, 130});
    // Rendered while the button is still down: the stroke has to appear at the new place only,
    // with no copy at y = 30 where the document had it.
    QImage image = render(r);
    EXPECT_EQ(qAlpha(image.pixel(int(60 * r), int(30 * r))), 0);
    EXPECT_TRUE(isRed(image.pixel(int(60 * r), int(130 * r))));
    release({60, 130});

    // Six points in from the note's top-left corner at (240, 180), a pixel the note is seen to
    // paint before its absence is checked during editing.
    const QPointF inside(0.6 * kW + 6, 0.6 * kH + 6);
    EXPECT_NE(qAlpha(render(r).pixel(int(inside.x() * r), int(inside.y() * r))), 0);
    canvas->beginEditing(n.id);
    canvas->textEditor()->hide();  // only the canvas's own paint is looked at
    EXPECT_EQ(qAlpha(render(r).pixel(int(inside.x() * r), int(inside.y() * r))), 0);
}

INSTANTIATE_TEST_SUITE_P(Ratios, ScreenDrawCanvasRenderTest, testing::Values(1.0, 2.0),
                         [](const testing::TestParamInfo<double>& info) {
                             // googletest allows no dot in a test name, so the ratio is cut to an
                             // integer. Ratios such as 1 and 1.5 would both become "At1x" and
                             // clash.
                             return "At" + std::to_string(int(info.param)) + "x";
                         });

// --- Colour tools -----------------------------------------------------------

TEST(ScreenDrawCanvasColour, HexTextRoundsHalvesAway) {
    // Half of 255 is 127.5, which rounds up to 128, or 80 in hex. An invalid colour comes out as
    // black.
    const struct {
        QColor color;
        const char* hex;
    } cases[] = {
        {QColor::fromRgbF(1, 0, 0), "#FF0000"},
        {QColor::fromRgbF(0.5f, 0.5f, 0.5f), "#808080"},
        {QColor::fromRgb(0x12, 0xab, 0xef), "#12ABEF"},
        {QColor(), "#000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(ScreenDrawCanvasView::hexString(c.color), QLatin1String(c.hex));
    // Pixels are points times scale. Both numbers are rounded to whole ones with halves going up,
    // so 10.5 at scale 1 reads 11 twice.
    EXPECT_EQ(ScreenDrawCanvasView::rulerLabel(100, 2), QStringLiteral("100 pt · 200 px"));
    EXPECT_EQ(ScreenDrawCanvasView::rulerLabel(10.5, 1), QStringLiteral("11 pt · 11 px"));
}

// Two displays side by side, the right one at scale 2; the canvas covers
// their union (model space: left display 0…200, right 200…400, both 300 high).
class ScreenDrawColourToolTest : public ScreenDrawCanvasTest {
protected:
    void SetUp() override {
        // The base creates the canvas and gives it a frame without displays, so it has to run
        // before the frame is replaced below.
        ScreenDrawCanvasTest::SetUp();
        left = DisplaySnapshot{DisplayGeometry{1, Rect(0, 0, 200, 300), Rect(0, 0, 200, 300), 1},
                               QImage(200, 300, QImage::Format_RGB32)};
        left.image.fill(QColor(255, 0, 0));
        left.image.setPixelColor(0, 0, QColor(1, 2, 3));
        left.image.setPixelColor(199, 299, QColor(4, 5, 6));
        // At scale 2 the 200 × 300 points of the right display need a 400 × 600 image, one image
        // pixel for each display pixel.
        right = DisplaySnapshot{DisplayGeometry{2, Rect(200, 0, 200, 300), Rect(200, 0, 200, 300), 2},
                                QImage(400, 600, QImage::Format_RGB32)};
        right.image.fill(QColor(0, 0, 255));
        canvas->setScreenFrame(Rect(0, 0, 400, 300), {left.display, right.display});
        // Stands in for the clipboard: it notes the text and returns clipboardWorks, which lets a
        // test play a failed copy.
        canvas->setCopyText([this](const QString& text) {
            copied = text;
            return clipboardWorks;
        });
        canvas->onPickColor = [this](const AnnotationColor& c) { picked = c; };
        canvas->setInspectionSnapshots({left, right});
    }
    DisplaySnapshot left, right;
    QString copied;
    bool clipboardWorks = true;
    std::optional<AnnotationColor> picked;
};

// A point is taken relative to its display, multiplied by the scale and cut down to a whole pixel:
// (200, 10) is (0, 10) on the right display and becomes pixel (0, 20).
TEST_F(ScreenDrawColourToolTest, SamplesMapCanvasPointsToDisplayPixels) {
    const struct {
        QPointF at;
        std::uint32_t display;
        QPoint pixel;
    } cases[] = {
        {{0, 0}, 1, {0, 0}},
        {{199.9, 299.9}, 1, {199, 299}},
        {{200, 10}, 2, {0, 20}},  // the right edge of the left display belongs to the right one
        {{399.9, 0.1}, 2, {399, 0}},
    };
    for (const auto& c : cases) {
        const auto sample = canvas->inspectionSample(c.at);
        ASSERT_TRUE(sample);
        EXPECT_EQ(sample->display.id, c.display);
        EXPECT_EQ(sample->pixel, c.pixel);
    }
    // The right edge does not belong to a display, and at x = 400 no neighbour takes over, so
    // there is no sample.
    EXPECT_FALSE(canvas->inspectionSample({400, 10}));
}

TEST_F(ScreenDrawColourToolTest, PickingCopiesTheHexAndSetsThePen) {
    canvas->setTool(ScreenDrawTool::eyedropper);
    // The press picks at once; the release further down picks again at its own position, on the
    // blue display.
    press({50, 50});
    EXPECT_EQ(copied, QStringLiteral("#FF0000"));
    EXPECT_EQ(canvas->penColor(), (AnnotationColor{1, 0, 0, 1}));
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, (AnnotationColor{1, 0, 0, 1}));
    EXPECT_EQ(hud->message(), QStringLiteral("Copied #FF0000 · pen color set"));
    EXPECT_EQ(canvas->copiedHex(), QStringLiteral("#FF0000"));
    // The copied mark lasts about 1.6 seconds: still there after 1.59, gone after 1.61.
    scheduler.advance(1.59);
    EXPECT_TRUE(canvas->copiedHex());
    scheduler.advance(0.02);
    EXPECT_FALSE(canvas->copiedHex());

    clipboardWorks = false;
    release({300, 50});
    // A failed copy does not hold back the pen colour. Only the copied mark is left out, and the
    // message says so.
    EXPECT_EQ(canvas->penColor(), (AnnotationColor{0, 0, 1, 1}));
    EXPECT_EQ(hud->message(), QStringLiteral("Pen color set · clipboard unavailable"));
    EXPECT_FALSE(canvas->copiedHex());
}

TEST_F(ScreenDrawColourToolTest, NothingIsPickedWithoutSnapshots) {
    // Replaces the snapshots from SetUp with none, so there is no pixel to read and the pen keeps
    // its starting red.
    canvas->setInspectionSnapshots({});
    canvas->setTool(ScreenDrawTool::eyedropper);
    press({50, 50});
    EXPECT_TRUE(copied.isEmpty());
    EXPECT_FALSE(canvas->sampledColor());
    EXPECT_EQ(canvas->penColor(), AnnotationColor::Red);
}

TEST_F(ScreenDrawColourToolTest, FloatingBoxesStayEightPointsInside) {
    // The box is moved, never resized: the first is pushed in from the bottom right, the second
    // from the top left.
    EXPECT_EQ(canvas->clampedInspectionBox({390, 290, 172, 54}),
              QRectF(400 - 172 - 8, 300 - 54 - 8, 172, 54));
    EXPECT_EQ(canvas->clampedInspectionBox({-5, 2, 10, 10}), QRectF(8, 8, 10, 10));
}

TEST_F(ScreenDrawColourToolTest, InspectorMagnifiesTheNeighbourhoodOfThePixel) {
    canvas->setTool(ScreenDrawTool::inspector);
    hover({0.5, 0.5});
    const QImage image = render(1);
    // Top-left pixel: the 15 × 15 neighbourhood starts there, so its first
    // cell (10 points wide in the 150-point magnifier) shows (1, 2, 3).
    const QPointF cell(0.5 + 20 + 7 + 5, 0.5 + 20 + 7 + 5);
    // The box is 164 wide: 150 for the 15 cells and a margin of 7 on either side. Adding 7 and
    // half a cell of 5 leads to the middle of the first cell.
    const QRectF box = canvas->clampedInspectionBox({0.5 + 20, 0.5 + 20, 164, 164});
    const QPointF firstCell(box.left() + 7 + 5, box.top() + 7 + 5);
    EXPECT_EQ(image.pixelColor(firstCell.toPoint()).red(), 1);
    // One cell further right and down shows pixel (1, 1), which has the plain red of the left
    // display.
    EXPECT_EQ(image.pixelColor((firstCell + QPointF(10, 10)).toPoint()), QColor(255, 0, 0));
    (void)cell;
}

}  // namespace
}  // namespace tolva
