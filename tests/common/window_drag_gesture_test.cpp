/*
 * Sends mouse input to a real window and checks whether WindowDragGesture turns it into a window
 * move or leaves it to the view below. The gesture asks a predicate on a press in the view; an
 * accepted press is kept from the view until it proves to be a click or a drag. A drag moves the
 * window, or goes to a set of given calls, and the view sees none of it. A click reaches the view
 * as a press and a release. The fixture corrects pointer positions for a window that moves during
 * the drag.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "common/window_drag_gesture.h"

namespace tolva {
namespace {

// A view that records the mouse events it receives.
class RecordingView : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<QEvent::Type> events;

protected:
    // The handlers do not call the base class, which would ignore the event and let it travel on
    // to the parent widget.
    void mousePressEvent(QMouseEvent* e) override { events.push_back(e->type()); }
    void mouseMoveEvent(QMouseEvent* e) override { events.push_back(e->type()); }
    void mouseReleaseEvent(QMouseEvent* e) override { events.push_back(e->type()); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { events.push_back(e->type()); }
};

TEST(WindowDragGestureTest, OriginFollowsThePointerInWholePoints) {
    struct Case {
        Point initialOrigin;
        Point mouseOffset;
        Point expected;
    };
    const Case cases[] = {
        {{100, 100}, {10.5, -10.5}, {111, 90}},  // right and down on screen; halves away from zero
        {{0, 0}, {-10.5, -10.5}, {-11, -11}},
        {{0, 0}, {10.4, 0.6}, {10, 1}},
        {{-2000, 300}, {0, 0}, {-2000, 300}},
    };
    for (const auto& c : cases) {
        const Rect frame(c.initialOrigin, Size{300, 200});
        // The sum is rounded, not the offset: 100 - 10.5 = 89.5 becomes 90, while rounding -10.5
        // first would give 89. In the second row -10.5 becomes -11, which tells rounding away from
        // zero from rounding up.
        const Point mouse{500 + c.mouseOffset.x, 400 + c.mouseOffset.y};
        EXPECT_EQ(WindowDragSession::draggedOrigin(frame, {500, 400}, mouse), c.expected);
    }
}

class WindowDragGestureEventsTest : public testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        window->setGeometry(100, 100, 300, 200);
        view = new RecordingView(window.get());
        // The view starts 50 below the window's top, so a mix-up of window and view coordinates
        // shows in the y values, and there is a strip above it for presses that miss it.
        view->setGeometry(0, 50, 300, 150);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QWindow* handle() const { return window->windowHandle(); }
    // Positions are given in the window's coordinates at the start of the
    // test, whatever the window has moved since.
    void press(QPoint p) { QTest::mousePress(handle(), Qt::LeftButton, {}, p - moved()); }
    // Once the window has moved by (40, 30), the same point on screen lies that much further left
    // and up in window coordinates. Without the subtraction each move would add the window's own
    // travel to the pointer's.
    void moveTo(QPoint p) { QTest::mouseMove(handle(), p - moved()); }
    void release(QPoint p) { QTest::mouseRelease(handle(), Qt::LeftButton, {}, p - moved()); }
    // The constant must match the origin given to setGeometry() in SetUp.
    QPoint moved() const { return window->pos() - QPoint(100, 100); }

    std::unique_ptr<QWidget> window;
    RecordingView* view = nullptr;
};

TEST_F(WindowDragGestureEventsTest, DragMovesTheWindowAndHidesThePressFromTheView) {
    std::vector<QPointF> asked;
    WindowDragGesture gesture(view, [&](QPointF p) {
        asked.push_back(p);
        return true;
    });
    press({50, 100});
    moveTo({60, 105});
    moveTo({90, 130});
    EXPECT_TRUE(gesture.isDragging());
    EXPECT_EQ(window->pos(), QPoint(140, 130)) << "follows the pointer from where the button went down";
    moveTo({-400, -300});  // far outside the window
    // Counted from the press at (50, 100), the pointer has gone (-450, -400), which takes the
    // origin from (100, 100) to (-350, -300).
    EXPECT_EQ(window->pos(), QPoint(-350, -300));
    release({-400, -300});
    EXPECT_FALSE(gesture.isDragging());
    EXPECT_TRUE(view->events.empty());
    // The predicate is asked once for the press, not again for the moves. The view's top is at 50,
    // so (50, 100) in the window is (50, 50) in the view.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QPointF(50, 50)) << "asked with the press location in the view";
}

TEST_F(WindowDragGestureEventsTest, GivenMovesTakeTheDragAndTheViewsWindowStays) {
    // As for a view embedded in a window of another process: the moves go
    // to the given calls, in global positions, and the view still never
    // sees the press.
    std::vector<std::pair<char, QPointF>> moves;
    WindowDragGesture gesture(
        view, [](QPointF) { return true; },
        WindowDragGesture::Moves{[&](QPointF at) { moves.push_back({'b', at}); },
                                 [&](QPointF at) { moves.push_back({'m', at}); },
                                 [&] { moves.push_back({'e', {}}); }});
    press({50, 100});
    moveTo({60, 105});
    moveTo({90, 130});
    release({90, 130});
    EXPECT_EQ(window->pos(), QPoint(100, 100));
    EXPECT_TRUE(view->events.empty());
    // Global positions are the window's origin (100, 100) plus the given point. The begin call
    // reports the press, (150, 200), even though the drag is only known at the first move, and
    // that move is then reported as well.
    const std::vector<std::pair<char, QPointF>> expected{
        {'b', QPointF(150, 200)}, {'m', QPointF(160, 205)}, {'m', QPointF(190, 230)}, {'e', QPointF()}};
    EXPECT_EQ(moves, expected);
}

TEST_F(WindowDragGestureEventsTest, ClicksAndRefusedPressesReachTheView) {
    struct Case {
        const char* name;
        bool accept;
        QPoint to;  // where the pointer moves before the release
        std::vector<QEvent::Type> viewEvents;
    };
    using E = QEvent;
    // A held-back press is handed on together with the release, and the small move in the second
    // row is not. A refused press is never held back, so the view also gets the move.
    const Case cases[] = {
        {"a plain click", true, {50, 100}, {E::MouseButtonPress, E::MouseButtonRelease}},
        {"a click with a jitter under the start distance",
         true,
         {51, 101},
         {E::MouseButtonPress, E::MouseButtonRelease}},
        {"a refused press", false, {120, 160}, {E::MouseButtonPress, E::MouseMove, E::MouseButtonRelease}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->events.clear();
        WindowDragGesture gesture(view, [&](QPointF) { return c.accept; });
        press({50, 100});
        if (c.to != QPoint(50, 100)) moveTo(c.to);
        release(c.to);
        EXPECT_EQ(view->events, c.viewEvents);
        EXPECT_EQ(window->pos(), QPoint(100, 100));
    }
}

TEST_F(WindowDragGestureEventsTest, DoubleClickReachesTheView) {
    WindowDragGesture gesture(view, [](QPointF) { return true; });
    QTest::mouseDClick(handle(), Qt::LeftButton, {}, QPoint(50, 100));
    const auto& e = view->events;
    // QTest::mouseDClick also sends ordinary presses and releases, so the test looks for the
    // double click among the events instead of comparing the whole list.
    EXPECT_NE(std::find(e.begin(), e.end(), QEvent::MouseButtonDblClick), e.end());
    EXPECT_EQ(window->pos(), QPoint(100, 100));
}

TEST_F(WindowDragGestureEventsTest, PressesOutsideTheViewAreLeftAlone) {
    bool asked = false;
    // The assignment also returns true, so a wrongly asked predicate would accept the press and
    // the window would move as well.
    WindowDragGesture gesture(view, [&](QPointF) { return asked = true; });
    press({50, 20});  // above the view, in the window
    // This point is inside the view, since 60 is below its top at 50. Where the button went down
    // decides, not where the pointer goes later.
    moveTo({90, 60});
    release({90, 60});
    EXPECT_FALSE(asked);
    EXPECT_EQ(window->pos(), QPoint(100, 100));
}

TEST_F(WindowDragGestureEventsTest, GoneViewEndsTheDrag) {
    WindowDragGesture gesture(view, [](QPointF) { return true; });
    press({50, 100});
    moveTo({70, 100});
    EXPECT_EQ(window->pos(), QPoint(120, 100));
    // Deleted in mid-drag, with the button still down. The gesture outlives its view and must
    // notice that by itself.
    delete view;
    view = nullptr;
    moveTo({150, 100});
    release({150, 100});
    EXPECT_EQ(window->pos(), QPoint(120, 100)) << "no move once the view is gone";
    EXPECT_EQ(gesture.view(), nullptr);
}

}  // namespace
}  // namespace tolva
