/*
 * Operates the screenshot editor's canvas with mouse and key events sent straight to it, and
 * checks the picture, the selection and the undo history that result. The fixture fixes the canvas
 * size so that its helpers can take image coordinates and add a constant offset. Events are
 * handled before sendEvent() returns, so a test can read the outcome on the next line. Two
 * callbacks are watched throughout: onChange is counted and the messages of onRefused are
 * collected.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "screenshot/screenshot_editor_canvas.h"

namespace tolva {
namespace {

using Tool = ScreenshotEditorCanvas::Tool;

// A 200 × 100 picture in a 240 × 140 canvas: after the 20-point inset the
// picture is shown at one point per pixel, so image (x, y) is view
// (x + 20, y + 20).
class CanvasTest : public ::testing::Test {
protected:
    CanvasTest() { reset(picture()); }

    // Puts a new canvas in place of the old one, with an empty history. The callbacks are attached
    // last, so building and resizing are not counted. `changes` and `refusals` are not cleared
    // here; a test that needs a fresh count sets it to 0 itself.
    void reset(QImage image) {
        owned = std::make_unique<ScreenshotEditorCanvas>(std::move(image));
        owned->resize(240, 140);
        owned->onChange = [this] { ++changes; };
        owned->onRefused = [this](const QString& message) { refusals.push_back(message); };
    }

    static QImage picture() {
        QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return image;
    }

    // Turns an image point into a view point by adding the 20-point inset. This holds only for a
    // 240 × 140 canvas showing a 200 × 100 picture; after another resize() the points would land
    // elsewhere. `buttons` is what is still held after the event, which is why a release passes
    // NoButton.
    void send(QEvent::Type type, QPointF imagePoint, Qt::MouseButtons buttons) {
        const QPointF view = imagePoint + QPointF(20, 20);
        QMouseEvent event(type, view, canvas().mapToGlobal(view), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&canvas(), &event);
    }
    void press(QPointF p) { send(QEvent::MouseButtonPress, p, Qt::LeftButton); }
    void move(QPointF p) { send(QEvent::MouseMove, p, Qt::LeftButton); }
    void release(QPointF p) { send(QEvent::MouseButtonRelease, p, Qt::NoButton); }
    // Sends two moves, one halfway, so that a tool sees a path and not just its two ends. With
    // equal points it is a click with moves that go nowhere.
    void drag(QPointF from, QPointF to) {
        press(from);
        move((from + to) / 2);
        move(to);
        release(to);
    }
    void escape() {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&canvas(), &key);
    }

    std::unique_ptr<ScreenshotEditorCanvas> owned;
    ScreenshotEditorCanvas& canvas() { return *owned; }
    int changes = 0;
    std::vector<QString> refusals;
};

// The fitted rectangle keeps the picture's proportions. In the 140 × 240 view the inset leaves 100
// points of width, so the height is 50 and the top lies at (240 - 50) / 2 = 95. A view 40 wide
// would have nothing left after 20 on each side, so there the inset is dropped.
TEST_F(CanvasTest, MapsBetweenViewAndImageWithinTheFittedRectangle) {
    EXPECT_EQ(canvas().imageDisplayRect(), QRectF(20, 20, 200, 100));
    EXPECT_EQ(canvas().imagePoint({20, 20}), QPointF(0, 0));
    EXPECT_EQ(canvas().imagePoint({120, 70}), QPointF(100, 50));
    // 220 is 20 + 200, the first x past the picture: the left edge belongs to it and the right one
    // does not.
    EXPECT_FALSE(canvas().imagePoint({220, 50}));  // the right edge is outside
    EXPECT_FALSE(canvas().imagePoint({10, 50}));
    // A wide picture in a tall view: full inset width, centred vertically.
    EXPECT_EQ(ScreenshotEditorCanvas::imageDisplayRect(QRectF(0, 0, 140, 240), QSize(200, 100)),
              QRectF(20, 95, 100, 50));
    // Too small to inset: the whole bounds.
    EXPECT_EQ(ScreenshotEditorCanvas::imageDisplayRect(QRectF(0, 0, 40, 300), QSize(200, 100)),
              QRectF(0, 0, 40, 300));
    // Strokes are as wide on screen as their preview.
    canvas().resize(140, 90);  // picture shown at half size
    canvas().setLineWidth(4);
    // The width is set in screen points but drawn in image pixels. At half size, 4 points on
    // screen are 8 pixels of the picture.
    EXPECT_DOUBLE_EQ(canvas().strokeWidth(), 8);
}

TEST_F(CanvasTest, RegionToolsNeedFourPixelsAndShapesTwo) {
    struct Case {
        Tool tool;
        QSizeF drag;
        bool commits;
    };
    // The pairs sit on both sides of each limit, and in the refused rows only one side is too
    // short, so both sides have to reach it. Lines and arrows have no minimum: even a drag of 0 ×
    // 0 is committed.
    const std::vector<Case> cases{
        {Tool::blur, {3.9, 10}, false},   {Tool::blur, {4, 4}, true},         {Tool::crop, {10, 3.9}, false},
        {Tool::crop, {4, 4}, true},       {Tool::rectangle, {1.9, 8}, false}, {Tool::rectangle, {2, 2}, true},
        {Tool::ellipse, {8, 1.9}, false}, {Tool::ellipse, {2, 2}, true},      {Tool::line, {0, 0}, true},
        {Tool::arrow, {0, 0}, true},
    };
    for (const Case& c : cases) {
        canvas().setTool(c.tool);
        const QImage before = canvas().image();
        const int undoBefore = canvas().history().undoCount();
        drag({50, 40}, QPointF(50, 40) + QPointF(c.drag.width(), c.drag.height()));
        EXPECT_EQ(canvas().history().undoCount() > undoBefore, c.commits)
            << int(c.tool) << " " << c.drag.width() << "x" << c.drag.height();
        while (canvas().canUndo()) canvas().undo();
    }
}

TEST_F(CanvasTest, CropThenUndoRestoresSizeAndPixelsAndDropsTheSelection) {
    const QImage marked = canvas().image();
    canvas().setTool(Tool::select);
    drag({10, 10}, {50, 50});
    ASSERT_TRUE(canvas().selectionRect());
    canvas().setTool(Tool::crop);
    EXPECT_FALSE(canvas().selectionRect());  // a tool change drops the selection
    // Forgets the calls caused by the selection and the tool changes, so the count below belongs
    // to the crop alone.
    changes = 0;
    // The crop is widened to whole pixels: x from 10.5 to 60 becomes 10 to 60, which is 50 wide,
    // and y from 20 to 70.2 becomes 20 to 71, which is 51 high.
    drag({10.5, 20}, {60, 70.2});
    EXPECT_EQ(canvas().image().size(), QSize(50, 51));
    EXPECT_EQ(changes, 2);
    canvas().undo();
    EXPECT_EQ(canvas().image().size(), QSize(200, 100));
    EXPECT_EQ(canvas().image(), marked);
    canvas().redo();
    EXPECT_EQ(canvas().image().size(), QSize(50, 51));
}

TEST_F(CanvasTest, MovingASelectionStopsAtTheEdgeAndIsOneUndoStep) {
    QImage start = picture();
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x) start.setPixel(x, y, qRgb(0, 0, 255));
    reset(start);
    canvas().setTool(Tool::select);
    drag({10, 10}, {30, 30});
    ASSERT_EQ(canvas().selectionRect(), QRectF(10, 10, 20, 20));

    // Releasing without having moved keeps the selection and changes nothing.
    drag({20, 20}, {20, 20});
    EXPECT_TRUE(canvas().selectionRect());
    EXPECT_FALSE(canvas().canUndo());

    // Far past the right edge: the patch stops with its edge on the image's.
    press({20, 20});
    EXPECT_TRUE(canvas().isMovingSelection());
    move({199, 30});
    // The pointer has gone 179 right and 75 down, which would put the patch at (189, 85). It is
    // held at (180, 80), where its 20 × 20 pixels just fit in the picture.
    move({199, 95});
    release({199, 95});
    EXPECT_FALSE(canvas().selectionRect());
    // The patch now covers x 180 to 199 and y 80 to 99. (181, 81) is therefore blue and (179, 79)
    // is not, while (20, 20), where the patch came from, has turned white.
    EXPECT_EQ(canvas().image().pixel(195, 95), qRgb(0, 0, 255));
    EXPECT_EQ(canvas().image().pixel(181, 81), qRgb(0, 0, 255));
    EXPECT_EQ(canvas().image().pixel(179, 79), qRgb(255, 255, 255));
    EXPECT_EQ(canvas().image().pixel(20, 20), qRgb(255, 255, 255));
    EXPECT_EQ(canvas().history().undoCount(), 1);
    canvas().undo();
    EXPECT_EQ(canvas().image(), start);
}

TEST_F(CanvasTest, EscapeCancelsADragSoTheReleaseCommitsNothing) {
    canvas().setTool(Tool::rectangle);
    press({10, 10});
    move({80, 60});
    // At this point the rectangle is 70 × 50, far above the minimum, so without the cancel the
    // release would add an undo step.
    escape();
    release({80, 60});
    EXPECT_FALSE(canvas().canUndo());
    EXPECT_EQ(changes, 0);
}

TEST_F(CanvasTest, PenAndBucketCommitAtTheImagePointsWhereTheUserActed) {
    canvas().setTool(Tool::pen);
    canvas().setLineWidth(4);
    drag({40, 50}, {120, 50});
    // The picture is shown at full size, so a width of 4 covers only a few rows around y 50; row
    // 60 must stay white.
    EXPECT_EQ(qGreen(canvas().image().pixel(80, 50)), 59);  // the initial red
    EXPECT_EQ(canvas().image().pixel(80, 60), qRgb(255, 255, 255));
    canvas().setTool(Tool::bucket);
    canvas().setColor(QColor(0, 128, 0));
    press({5, 5});
    release({5, 5});
    // The fill spreads from (5, 5) to the far corner because the pen line runs only from x 40 to
    // 120 and leaves white on both sides of it.
    EXPECT_EQ(canvas().image().pixel(5, 95), qRgb(0, 128, 0));
    EXPECT_EQ(canvas().history().undoCount(), 2);
    // Filling the same colour again adds no step.
    press({5, 5});
    release({5, 5});
    EXPECT_EQ(canvas().history().undoCount(), 2);
    // A press outside the shown picture starts nothing.
    canvas().setTool(Tool::line);
    // In the view this is (5, 30): inside the canvas but left of the picture, which begins at x
    // 20. Moving into the picture afterwards must not start a line.
    press({-15, 10});
    move({50, 50});
    release({50, 50});
    EXPECT_EQ(canvas().history().undoCount(), 2);
}

TEST_F(CanvasTest, AnEditWithoutMemoryIsRefusedWithAMessageAndLeavesEverythingAsItWas) {
    canvas().setTool(Tool::line);
    drag({10, 10}, {90, 90});
    const QImage before = canvas().image();
    changes = 0;
    // Every edit asks this function for its new picture, so returning a null image plays out a
    // lack of memory. It is replaced only after the line was drawn, so there is one step in the
    // history that has to survive.
    canvas().allocate = [](QSize) { return QImage(); };
    for (Tool tool : {Tool::blur, Tool::crop, Tool::rectangle}) {
        canvas().setTool(tool);
        drag({20, 20}, {80, 80});
    }
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_EQ(refusals.front(), QStringLiteral("There is not enough memory for this edit."));
    EXPECT_EQ(canvas().image(), before);
    EXPECT_EQ(canvas().history().undoCount(), 1);
    EXPECT_EQ(changes, 0);
    // Memory back: the next edit works.
    canvas().allocate = &ScreenshotImageEdits::allocate;
    // The tool is still the rectangle that the loop set last, so the edit that was just refused
    // now goes through.
    drag({20, 20}, {80, 80});
    EXPECT_EQ(canvas().history().undoCount(), 2);
}

TEST_F(CanvasTest, UndoAndRedoWithEmptyStacksDoNothingAndRunNoCallback) {
    canvas().undo();
    canvas().redo();
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(ScreenshotEditorCanvas::toolFromIndex(9));
    EXPECT_FALSE(ScreenshotEditorCanvas::toolFromIndex(-1));
    // The bucket has the highest index that is accepted; 9 and -1 lie just outside the range and
    // give no tool.
    EXPECT_EQ(ScreenshotEditorCanvas::toolFromIndex(8), Tool::bucket);
}

}  // namespace
}  // namespace tolva
