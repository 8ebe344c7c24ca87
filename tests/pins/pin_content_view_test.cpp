/*
 * Drives a pin's content view, which puts a toolbar and a short-lived status pill over the image
 * canvas, and checks their geometry, timing and mouse handling. The plain fixture lays the view
 * out by hand with layoutSubviews() and moves time with a fake scheduler, so the message tests
 * need no real waiting. The window fixture shows the same view and sends mouse events to its
 * QWindow, so that a drag can move the pin itself. What a press or the pointer does there depends
 * on the canvas tool, which stays set from one step to the next.
 */
#include <memory>

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

#include "common/pin_resize_zone.h"
#include "common/window_drag_gesture.h"
#include "pins/pin_canvas_view.h"
#include "pins/pin_content_view.h"
#include "pins/pin_status_label.h"
#include "pins/pin_toolbar_view.h"
#include "platform/fake/fake_scheduler.h"
#include "support/clipboard_pin_content.h"

namespace tolva {
namespace {

QImage solidImage(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xff3060a0);
    return image;
}

class PinContentViewTest : public testing::Test {
protected:
    // The image has the pin's size, so the fit scale is 1 and a point in the view is the same
    // point in the image. layoutSubviews() is called directly, so the children have their frames
    // without the view being shown.
    std::unique_ptr<PinContentView> make(QSize size) {
        auto view =
            std::make_unique<PinContentView>(solidImage(size.width(), size.height()),
                                             Size{double(size.width()), double(size.height())}, scheduler);
        view->resize(size);
        view->layoutSubviews();
        return view;
    }

    FakeScheduler scheduler;
};

TEST_F(PinContentViewTest, ToolbarSitsInsideThePinAsHighAsItsRows) {
    struct Case {
        const char* name;
        QSize pin;
        QRect toolbar;
    };
    // The toolbar gets the pin less 8 on each side. In 160 x 50 two rows would need 60, but only
    // 50 - 16 = 34 is left. In 160 x 10 the height of -6 becomes 0, and in 10 x 120 the width of
    // -6 becomes 1.
    const Case cases[] = {
        {"160 x 120: two rows", {160, 120}, {8, 8, 144, 60}},
        {"wide pin: one row", {600, 300}, {8, 8, 584, 34}},
        {"shorter than two rows: clipped to the pin less 16", {160, 50}, {8, 8, 144, 34}},
        {"shorter than the insets: never negative", {160, 10}, {8, 8, 144, 0}},
        {"narrower than the insets: at least 1 wide", {10, 120}, {8, 8, 1, 34}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = make(c.pin);
        EXPECT_EQ(view->canvas()->geometry(), QRect(QPoint(0, 0), c.pin));
        EXPECT_EQ(view->toolbar()->geometry(), c.toolbar);
    }
}

TEST_F(PinContentViewTest, ToolbarHeightFollowsAnnotationMode) {
    auto view = make({420, 200});
    EXPECT_EQ(view->toolbar()->height(), 34);
    // 420 is wide enough for the plain bar on one row (from 410) but not for the annotating one
    // (from 540).
    view->toolbar()->setAnnotating(true);
    view->layoutSubviews();
    EXPECT_EQ(view->toolbar()->height(), 60);
}

// A pin of clipboard text: the card's first line starts below the toolbar,
// plain or annotating, in the single-line and the multi-line card.
TEST_F(PinContentViewTest, TextCardsFirstLineStaysClearOfTheToolbar) {
    for (const QString& text :
         {QStringLiteral("First line"), QStringLiteral("First\nSecond\nThird\n").repeated(8)}) {
        const ClipboardPinContent::Item item =
            ClipboardPinContent::textItem(text, QStringLiteral("Clipboard text"));
        const QImage card = item.image.convertToFormat(QImage::Format_ARGB32);
        const double dpr = card.devicePixelRatio();
        int firstInk = -1;
        // Looks row by row for the first dark pixel, leaving out 2 pt at each side. The rows are
        // device pixels, so the result is divided by the pixel ratio before it is compared with
        // the toolbar's frame.
        for (int y = 0; y < card.height() && firstInk < 0; ++y) {
            for (int x = int(2 * dpr); x < card.width() - int(2 * dpr); ++x) {
                if (card.pixelColor(x, y).lightnessF() < 0.5) {
                    firstInk = y;
                    break;
                }
            }
        }
        ASSERT_GE(firstInk, 0);
        const double inkTop = firstInk / dpr;

        PinContentView view(item.image, Size{item.pointSize.width(), item.pointSize.height()}, scheduler);
        view.resize(item.pointSize.toSize());
        for (bool annotating : {false, true}) {
            SCOPED_TRACE(annotating ? "annotating" : "plain");
            view.toolbar()->setAnnotating(annotating);
            view.layoutSubviews();
            // QRect::bottom() is y + height - 1, so 1 is added to get the real edge: a bar at y 8
            // that is 60 high has bottom() 67 and ends at 68.
            EXPECT_GT(inkTop, view.toolbar()->geometry().bottom() + 1)
                << "the first line is under the toolbar";
        }
        EXPECT_LT(inkTop, ClipboardPinContent::kCardTextTop + 20) << "and not far below it";
    }
}

TEST_F(PinContentViewTest, ToolbarAsksForTheNewLayoutByItself) {
    auto view = make({420, 200});
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->toolbar()->setAnnotating(true);
    // Delivers just the LayoutRequest waiting for this view, without running an event loop. Had
    // setAnnotating() not led to one, the height would still be 34.
    QCoreApplication::sendPostedEvents(view.get(), QEvent::LayoutRequest);
    EXPECT_EQ(view->toolbar()->height(), 60);
}

TEST_F(PinContentViewTest, NewerMessageReplacesTheOlderAndRestartsItsTime) {
    auto view = make({300, 200});
    view->showStatus(QStringLiteral("Copied"), 1.6);
    scheduler.advance(0.5);
    view->showStatus(QStringLiteral("Saved"), 1.6);
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Saved"));
    // Past the first message's end and fade: still showing.
    scheduler.advance(1.5);
    // This is 2.0 s in: the first message was due to end at 1.6, the second ends at 0.5 + 1.6 =
    // 2.1.
    EXPECT_TRUE(view->isStatusShowing());
    // 1.6 s after the second message the fade starts; then the pill goes.
    scheduler.advance(0.1 + PinContentView::kFadeOutSeconds - 0.01);
    EXPECT_TRUE(view->isStatusShowing());
    scheduler.advance(0.02);
    EXPECT_FALSE(view->isStatusShowing());
    // A timer left over from the first message would still be counted here.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(PinContentViewTest, MessageShownDuringTheFadeOutStays) {
    auto view = make({300, 200});
    view->showStatus(QStringLiteral("One"), 1);
    scheduler.advance(1.1);  // fading out
    // The new message has to stop the fade under way, whose end would otherwise hide the pill
    // while this text is due to stay until 2.1 s.
    view->showStatus(QStringLiteral("Two"), 1);
    scheduler.advance(0.5);
    EXPECT_TRUE(view->isStatusShowing());
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Two"));
    scheduler.advance(0.5 + PinContentView::kFadeOutSeconds);
    EXPECT_FALSE(view->isStatusShowing());
}

TEST_F(PinContentViewTest, ClearStatusHidesAtOnceForGood) {
    auto view = make({300, 200});
    view->clearStatus();  // before any message: nothing to do
    // The pill is made by the first showStatus(), so until then there is no label to return.
    EXPECT_EQ(view->statusLabel(), nullptr);
    view->showStatus(QStringLiteral("Copied"), 1);
    view->clearStatus();
    EXPECT_FALSE(view->isStatusShowing());
    // Goes well past the message's own end, so that a timer still running after clearStatus()
    // would have had its turn.
    scheduler.advance(5);
    EXPECT_FALSE(view->isStatusShowing());
    // The pill is kept for the next message.
    PinStatusLabel* pill = view->statusLabel();
    view->showStatus(QStringLiteral("Again"), 1);
    EXPECT_EQ(view->statusLabel(), pill);
    EXPECT_TRUE(view->isStatusShowing());
}

TEST_F(PinContentViewTest, PillIsCentredNearTheBottomAndKeepsItsWidth) {
    auto view = make({300, 200});
    view->showStatus(QStringLiteral("x"), 1);
    // (300 - 40) / 2 = 130 across and 200 - 22 - 10 = 168 down, which leaves 10 under the pill.
    // Repeated layouts must not feed the frame back into the width.
    EXPECT_EQ(view->statusLabel()->geometry(), QRect(130, 168, 40, 22));
    for (int i = 0; i < 3; ++i) view->layoutSubviews();
    EXPECT_EQ(view->statusLabel()->geometry(), QRect(130, 168, 40, 22));

    // A long text in a small pin keeps 6 pt from the left and top edges.
    auto small = make({160, 20});
    // Centring a pill wider than the pin would give a negative x, and 20 - 22 - 10 = -12 for y.
    // Both are raised to 6, and the width is not cut to the pin.
    small->showStatus(QStringLiteral("A message far wider than this little pin"), 1);
    const QRect g = small->statusLabel()->geometry();
    EXPECT_EQ(g.topLeft(), QPoint(6, 6));
    EXPECT_GT(g.width(), 160);
    EXPECT_EQ(g.height(), 22);
}

TEST_F(PinContentViewTest, PillAndDotLetPressesThroughToWhatIsBeneath) {
    auto view = make({300, 200});
    view->showStatus(QStringLiteral("Copied"), 1);
    const QPoint pillCentre = view->statusLabel()->geometry().center();
    // childAt() passes over widgets that are transparent for mouse events, so it names the one
    // that a press would reach.
    EXPECT_EQ(view->childAt(pillCentre), view->canvas());

    view->toolbar()->setHasUnsaved(true);
    view->layoutSubviews();
    const QWidget* dot = reinterpret_cast<const QWidget*>(view->toolbar()->unsavedDot());
    ASSERT_TRUE(dot->isVisibleTo(view.get()));
    const QPoint dotCentre = dot->mapTo(view.get(), dot->rect().center());
    EXPECT_EQ(view->childAt(dotCentre), view->toolbar());
}

// A content view in its own window, driven through the window.
class PinContentViewWindowTest : public PinContentViewTest {
protected:
    void SetUp() override {
        view = make({400, 300});
        view->move(200, 150);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    QWindow* handle() const { return view->windowHandle(); }
    // Positions are relative to the window, which may move under the pointer during the drag, so
    // the distance it has moved is subtracted. From (200, 120) to (240, 140), step 1 is (210,
    // 125). If the pin has followed by (10, 5), step 2, (220, 130), is again sent as (210, 125).
    // Without that, a moving pin would run ahead of the pointer. While a stroke is drawn or
    // dragged the pin stays put and nothing is subtracted.
    void drag(QPoint from, QPoint to) {
        const QPoint origin = view->pos();
        QTest::mousePress(handle(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i) {
            const QPoint p = from + (to - from) * i / 4 - (view->pos() - origin);
            QTest::mouseMove(handle(), p);
        }
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, to - (view->pos() - origin));
    }
    // Ends with the select tool whatever was set before, so that the next drag moves a stroke or
    // the pin instead of drawing.
    void drawStroke(QPoint from, QPoint to) {
        view->canvas()->setTool(PinTool::pen);
        drag(from, to);
        view->canvas()->setTool(PinTool::select);
    }

    std::unique_ptr<PinContentView> view;
};

TEST_F(PinContentViewWindowTest, DragRuleLetsOnlyAPressOnEmptyImageWithSelectMoveThePin) {
    drawStroke({100, 200}, {300, 200});
    ASSERT_FALSE(view->canvas()->history().document().strokes.empty());
    // The stroke runs along y = 200 from x 100 to 300, so one point lies on it and the other is 80
    // above it, still clear of the toolbar.
    const QPointF empty(200, 120), onStroke(200, 200);

    struct Case {
        const char* name;
        PinTool tool;
        bool clickThrough;
        QPointF at;
        bool drags;
    };
    const Case cases[] = {
        {"select on empty image", PinTool::select, false, empty, true},
        {"select on a stroke", PinTool::select, false, onStroke, false},
        {"pen", PinTool::pen, false, empty, false},
        {"eraser", PinTool::eraser, false, empty, false},
        {"text", PinTool::text, false, empty, false},
        {"click-through", PinTool::select, true, empty, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->canvas()->setTool(c.tool);
        view->canvas()->setClickThrough(c.clickThrough);
        EXPECT_EQ(view->allowsWindowDrag(c.at), c.drags);
    }
    view->canvas()->setTool(PinTool::select);
    view->canvas()->setClickThrough(false);

    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(view->canvas(), &space);
    ASSERT_TRUE(view->canvas()->isSpaceDown());
    // The same point and tool allowed a drag in the table above, so it is the held space key that
    // forbids it.
    EXPECT_FALSE(view->allowsWindowDrag(empty));
}

TEST_F(PinContentViewWindowTest, DraggingEmptyImageMovesThePinAndDraggingAStrokeMovesTheStroke) {
    drawStroke({100, 200}, {300, 200});
    const QPoint before = view->pos();
    drag({200, 120}, {240, 140});
    EXPECT_EQ(view->pos(), before + QPoint(40, 20));

    const auto strokesBefore = view->canvas()->history().document().strokes;
    const QPoint at = view->pos();
    drag({200, 200}, {200, 240});
    EXPECT_EQ(view->pos(), at);
    EXPECT_NE(view->canvas()->history().document().strokes, strokesBefore);
}

TEST_F(PinContentViewWindowTest, PointerShapeFollowsToolbarEdgesAndCorners) {
    struct Case {
        const char* name;
        PinTool tool;
        QPointF at;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {"over the toolbar, even with the pen", PinTool::pen, {20, 20}, Qt::ArrowCursor},
        {"right edge", PinTool::pen, {398, 150}, Qt::SizeHorCursor},
        {"bottom edge", PinTool::select, {200, 298}, Qt::SizeVerCursor},
        {"inside, select tool", PinTool::select, {200, 150}, Qt::ArrowCursor},
        {"inside, pen", PinTool::pen, {200, 150}, Qt::CrossCursor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->canvas()->setTool(c.tool);
        view->updateCursor(c.at);
        EXPECT_EQ(view->currentCursor().shape(), c.shape);
        EXPECT_EQ(view->canvas()->cursor().shape(), c.shape);
    }
    view->updateCursor({398, 2});
    // The corner's cursor is compared by its pixmap's cache key, since two pixmaps drawn
    // separately get different keys even when they look alike.
    EXPECT_EQ(view->canvas()->cursor().pixmap().cacheKey(),
              cursorForZone(PinResizeZone::topRight).pixmap().cacheKey());

    // Real pointer movement over the canvas updates it too, and leaving the
    // pin restores the arrow.
    QTest::mouseMove(handle(), QPoint(397, 150));
    EXPECT_EQ(view->canvas()->cursor().shape(), Qt::SizeHorCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.get(), &leave);
    EXPECT_EQ(view->canvas()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(PinContentViewWindowTest, OpenNoteEditorStopsWindowDragsAndShowsTheIBeam) {
    const QPointF empty(200, 200);
    ASSERT_TRUE(view->allowsWindowDrag(empty));
    view->canvas()->beginNewText({100, 120});
    ASSERT_TRUE(view->canvas()->isEditingText());
    // The select tool on this point allowed a drag before, so it is the open editor that forbids
    // it in the next check.
    EXPECT_EQ(view->canvas()->tool(), PinTool::select);
    EXPECT_FALSE(view->allowsWindowDrag(empty));

    const QWidget* editor = view->canvas()->textEditor();
    const QPoint inEditor = editor->mapTo(view.get(), editor->rect().center());
    view->updateCursor(inEditor);
    EXPECT_EQ(view->currentCursor().shape(), Qt::IBeamCursor);
    view->updateCursor(QPointF(350, 250));
    EXPECT_EQ(view->currentCursor().shape(), Qt::ArrowCursor);

    view->canvas()->cancelTextEditing();
    EXPECT_TRUE(view->allowsWindowDrag(empty));
}

}  // namespace
}  // namespace tolva
