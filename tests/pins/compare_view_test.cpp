/*
 * Drives a CompareView holding two pictures and checks how it lays them out, zooms them and moves
 * them. One zoom and one pan serve both halves, and pinches, drags, wheel turns, keys and footer
 * buttons all end up changing that shared state. A gesture works from a start value that is
 * brought up to date when it ends, so a "changed" call is followed by its "ended" call before the
 * next gesture. Zoom is held between 1, the fit, and 8, and returning to 1 also drops the pan.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "pins/compare_view.h"

namespace tolva {
namespace {

QImage picture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
}

// The window is 1001 points wide, so the one-point line leaves exactly 500 for each half and the
// expected sizes stay whole numbers.
class CompareViewTest : public testing::Test {
protected:
    CompareViewTest() {
        // A wide picture on the left, a tall one on the right.
        view.resize(1001, 700);
        view.show();
        // Pending show and layout events are handled first, so that the tests read the final
        // geometry.
        QApplication::processEvents();
    }

    // The tolerance absorbs floating-point rounding, since centres are reached through different
    // sums than the expected points.
    void expectNear(QPointF a, QPointF b) {
        EXPECT_NEAR(a.x(), b.x(), 1e-9);
        EXPECT_NEAR(a.y(), b.y(), 1e-9);
    }

    // The sides are 4:1 and 1:4, so one picture is limited by its half's width and the other by
    // its height.
    CompareView view{
        {{picture(1000, 250), QStringLiteral("Newest")}, {picture(100, 400), QStringLiteral("Older")}}};
};

// Half 0 holds the newer picture. The title's first letter goes to lower case behind the added
// word, and an empty title stays empty instead of becoming a lone "Older".
TEST(CompareViewLabels, TheTwoHalvesAreToldApartByAge) {
    const struct {
        int half;
        const char* title;
        const char* label;
    } cases[] = {
        {0, "Pinned snip", "Newer pinned snip"},
        {1, "Pinned snip", "Older pinned snip"},
        {0, "Live pin", "Newer live pin"},
        {1, "Live pin", "Older live pin"},
        {1, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareView::paneLabel(c.half, QString::fromUtf8(c.title)), QString::fromUtf8(c.label));
}

TEST_F(CompareViewTest, FitsEachPictureIntoItsOwnHalf) {
    const QRectF area = view.areaRect();
    ASSERT_GT(area.height(), 100);
    const QRectF a = view.halfRect(0), b = view.halfRect(1);
    EXPECT_DOUBLE_EQ(a.width(), 500);
    EXPECT_DOUBLE_EQ(b.left(), 501);  // a one-point line between them
    EXPECT_DOUBLE_EQ(b.right(), 1001);

    // The wide one fills its half's width, the tall one its height; both centred.
    const QRectF ia = view.imageRect(0), ib = view.imageRect(1);
    // The scale is 500 / 1000 = 0.5, so the height of 250 becomes 125.
    EXPECT_DOUBLE_EQ(ia.width(), 500);
    EXPECT_DOUBLE_EQ(ia.height(), 125);
    EXPECT_DOUBLE_EQ(ib.height(), area.height());
    // The picture is 100 by 400, a quarter as wide as it is high.
    EXPECT_DOUBLE_EQ(ib.width(), area.height() / 4);
    expectNear(ia.center(), a.center());
    expectNear(ib.center(), b.center());
}

TEST_F(CompareViewTest, ZoomAndPanApplyToBothHalves) {
    // The fitted rectangles are taken before any zoom, as the base that the factors below refer
    // to.
    const QRectF fitA = view.imageRect(0), fitB = view.imageRect(1);
    view.zoomIn();
    view.zoomIn();
    view.dragChanged(QPointF(30, -12));
    view.dragEnded();
    for (auto [half, fit] : {std::pair{0, fitA}, std::pair{1, fitB}}) {
        const QRectF r = view.imageRect(half);
        // Two steps of 1.25 make 1.25 * 1.25 = 1.5625.
        EXPECT_DOUBLE_EQ(r.width(), fit.width() * 1.5625) << half;
        EXPECT_DOUBLE_EQ(r.height(), fit.height() * 1.5625) << half;
        // Scaled about the half's centre, then moved by the unscaled pan.
        expectNear(r.center(), view.halfRect(half).center() + QPointF(30, -12));
    }
}

TEST_F(CompareViewTest, ZoomStepsAndLimits) {
    // Powers of 1.25 from the first to the fifth. Each step also moves the start value, so a pinch
    // that follows begins from the current zoom.
    const double expected[] = {1.25, 1.5625, 1.953125, 2.44140625, 3.0517578125};
    for (double e : expected) {
        view.zoomIn();
        EXPECT_DOUBLE_EQ(view.zoom(), e);
        EXPECT_DOUBLE_EQ(view.zoomStart(), e);
    }
    // A pinch value is a factor on the start zoom. Dividing by it lands on exactly 6.5, from where
    // one more step would give 8.125 and is held at 8.
    view.pinchChanged(6.5 / view.zoomStart());
    view.pinchEnded();
    view.zoomIn();
    EXPECT_DOUBLE_EQ(view.zoom(), 8);

    // From 2x one step out keeps the pan; from 1.2x it resets.
    view.reset();
    view.pinchChanged(2);
    view.pinchEnded();
    view.dragChanged(QPointF(5, 5));
    view.dragEnded();
    view.zoomOut();
    // One step out divides by 1.25: 2 / 1.25 = 1.6, still above the fit, so the pan survives.
    EXPECT_DOUBLE_EQ(view.zoom(), 1.6);
    EXPECT_EQ(view.pan(), QPointF(5, 5));
    view.reset();
    view.pinchChanged(1.2);
    view.pinchEnded();
    view.dragChanged(QPointF(5, 5));
    view.dragEnded();
    view.zoomOut();
    // Here 1.2 / 1.25 = 0.96 falls below the fit, so the zoom is raised to 1 and both pan values
    // are cleared.
    EXPECT_DOUBLE_EQ(view.zoom(), 1);
    EXPECT_EQ(view.pan(), QPointF());
    EXPECT_EQ(view.panStart(), QPointF());
}

TEST_F(CompareViewTest, PinchIsLimitedAndSnapsBackNearOne) {
    view.pinchChanged(10);
    EXPECT_DOUBLE_EQ(view.zoom(), 8);
    // Values within one pinch are measured from its start, not from the previous value: 0.5 gives
    // 0.5, raised to 1, and not half of the 8 reached before, which would be 4.
    view.pinchChanged(0.5);
    EXPECT_DOUBLE_EQ(view.zoom(), 1);
    view.pinchEnded();

    view.dragChanged(QPointF(40, 0));
    view.dragEnded();
    // A zoom of 1.005 is close enough to the fit to count as it, so ending the pinch sets 1 and
    // drops the 40-point pan.
    view.pinchChanged(1.005);
    view.pinchEnded();
    EXPECT_DOUBLE_EQ(view.zoom(), 1);
    EXPECT_EQ(view.pan(), QPointF());
    expectNear(view.imageRect(0).center(), view.halfRect(0).center());
}

// Unlike pinchChanged, native zoom events carry increments: each value v multiplies the zoom by 1
// + v. The start zoom remains 1.25 until the end event arrives.
TEST_F(CompareViewTest, PinchGestureZoomsAroundItsStart) {
    const QPointingDevice* pad = QPointingDevice::primaryPointingDevice();
    const QPointF at = view.halfRect(0).center();
    auto send = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent e(type, pad, 2, at, at, view.mapToGlobal(at), value, QPointF());
        QApplication::sendEvent(&view, &e);
    };
    view.zoomIn();  // 1.25
    send(Qt::BeginNativeGesture, 0);
    send(Qt::ZoomNativeGesture, 0.5);
    send(Qt::ZoomNativeGesture, 1.0);  // 1.25 * 1.5 * 2
    EXPECT_DOUBLE_EQ(view.zoom(), 3.75);
    EXPECT_DOUBLE_EQ(view.zoomStart(), 1.25);
    send(Qt::EndNativeGesture, 0);
    EXPECT_DOUBLE_EQ(view.zoomStart(), 3.75);
}

TEST_F(CompareViewTest, DraggingMovesBothPicturesAndADoubleClickPutsThemBack) {
    const QRectF before0 = view.imageRect(0), before1 = view.imageRect(1);
    const QPoint from = view.halfRect(0).center().toPoint();
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    // The move is built by hand so that it names the left button as held while no button is its
    // cause.
    QMouseEvent move(QEvent::MouseMove, from + QPoint(25, 10), view.mapToGlobal(from + QPoint(25, 10)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, from + QPoint(25, 10));
    EXPECT_EQ(view.imageRect(0), before0.translated(25, 10));
    EXPECT_EQ(view.imageRect(1), before1.translated(25, 10));

    // A second drag starts where the first ended.
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    // No move event comes before this release, so the release position itself must count: the pan
    // goes from 25 to 20 across and stays 10 down.
    QTest::mouseRelease(&view, Qt::LeftButton, {}, from + QPoint(-5, 0));
    EXPECT_EQ(view.pan(), QPointF(20, 10));

    QTest::mouseDClick(&view, Qt::LeftButton, {}, from);
    EXPECT_EQ(view.imageRect(0), before0);
    EXPECT_EQ(view.imageRect(1), before1);
}

TEST_F(CompareViewTest, FooterButtonsZoomAndReset) {
    view.zoomInButton()->click();
    view.zoomInButton()->click();
    EXPECT_DOUBLE_EQ(view.zoom(), 1.5625);
    view.zoomOutButton()->click();
    // Two steps in and one out leave a single step, 1.25.
    EXPECT_DOUBLE_EQ(view.zoom(), 1.25);
    view.dragChanged(QPointF(3, 3));
    view.dragEnded();
    view.resetButton()->click();
    EXPECT_DOUBLE_EQ(view.zoom(), 1);
    EXPECT_EQ(view.pan(), QPointF());
    EXPECT_EQ(view.zoomOutButton()->toolTip(), QStringLiteral("Zoom out"));
    EXPECT_EQ(view.zoomInButton()->toolTip(), QStringLiteral("Zoom in"));
}

// The hint's "− / +" are keys too, with or without Ctrl, and Ctrl+wheel
// zooms as in a pin: a notch is one step.
TEST_F(CompareViewTest, KeysAndCtrlWheelZoomAsTheHintSays) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        double zoom;
    };
    // The rows build on each other, so their order matters: three steps in reach 1.953125, two out
    // return to 1.25, the Alt row must leave that alone, and 0 goes back to 1.
    const Case keys[] = {
        {"+", Qt::Key_Plus, Qt::NoModifier, 1.25},
        {"= (plus without Shift)", Qt::Key_Equal, Qt::NoModifier, 1.5625},
        {"Ctrl+=", Qt::Key_Equal, Qt::ControlModifier, 1.953125},
        {"-", Qt::Key_Minus, Qt::NoModifier, 1.5625},
        {"Ctrl+-", Qt::Key_Minus, Qt::ControlModifier, 1.25},
        {"Alt+= is not ours", Qt::Key_Equal, Qt::AltModifier, 1.25},
        {"0 resets", Qt::Key_0, Qt::NoModifier, 1},
    };
    for (const Case& c : keys) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(&view, Qt::Key(c.key), c.mods);
        EXPECT_DOUBLE_EQ(view.zoom(), c.zoom);
    }

    // Qt gives wheel angles in eighths of a degree, 120 for a usual notch. The pixel delta is left
    // empty, so the angle alone can cause the zoom.
    const auto wheel = [&](QPoint angle, Qt::KeyboardModifiers mods) {
        const QPointF at(300, 200);
        QWheelEvent e(at, view.mapToGlobal(at), QPoint(), angle, Qt::NoButton, mods, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(&view, &e);
    };
    wheel({0, 120}, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.zoom(), 1.25);
    // Small turns add up: 4 * 30 = 120 makes one step, as a fine-grained wheel needs.
    for (int i = 0; i < 4; ++i) wheel({0, 30}, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.zoom(), 1.5625) << "four quarter notches are one step";
    wheel({120, 0}, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(view.zoom(), 1.953125) << "Alt+wheel arrives sideways on X11";
    wheel({0, 120}, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(view.zoom(), 1.953125) << "the plain wheel does not zoom";
    // Forty steps in one event overshoot by far, so both limits are tested: the fit on the way
    // down and the maximum on the way up, which ten steps from 1 would already pass.
    wheel({0, -120 * 40}, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.zoom(), 1) << "down to the fit, and put back";
    wheel({0, 120 * 40}, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.zoom(), CompareView::kMaximumZoom);
}

}  // namespace
}  // namespace tolva
