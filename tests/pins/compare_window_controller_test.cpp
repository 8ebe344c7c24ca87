/*
 * Opens and closes the comparison window through CompareWindowController on a fake window system
 * and checks which program gets the focus afterwards. The program in front is remembered when the
 * window is shown and activated again on closing, unless it has quit in the meantime. A test sets
 * the fake's front program itself, before showing and again before closing. Showing a second time
 * replaces both window and view, so zoom and pan start afresh.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include "pins/compare_view.h"
#include "pins/compare_window_controller.h"
#include "platform/fake/fake_window_system.h"
#include "support/focus_restorer.h"

namespace tolva {
namespace {

ComparisonItem item(const QString& title, QColor color) {
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(color);
    return {image, title};
}

const RunningApplication kBrowser{0x600001, 901, QStringLiteral("Browser")};
// The fake's own process id is what marks this entry as this program rather than a foreign one.
const RunningApplication kOurs{0x500001, FakeWindowSystem::kOwnPid, QStringLiteral("Tarnwick")};

class CompareWindowControllerTest : public testing::Test {
protected:
    CompareWindowControllerTest() { windows.frontmost = kBrowser; }

    std::vector<ComparisonItem> two{item(QStringLiteral("Pin 2"), Qt::red),
                                    item(QStringLiteral("Pin 1"), Qt::blue)};
    // The order matters: the controller and the focus restorer refer to members above them, so
    // they are built later and destroyed earlier.
    FakeWindowSystem windows;
    FocusRestorer focus{windows};
    CompareWindowController controller{focus, windows};
};

TEST_F(CompareWindowControllerTest, OpensForExactlyTwoItems) {
    for (std::size_t n : {0u, 1u, 3u}) {
        std::vector<ComparisonItem> items(n, item(QStringLiteral("x"), Qt::gray));
        controller.show(items);
        EXPECT_EQ(controller.window(), nullptr) << n;
    }
    controller.show(two);
    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Compare Pins"));
    EXPECT_EQ(window->size(), QSize(1040, 640));
    EXPECT_EQ(window->minimumSize(), QSize(680, 420));
    // A single activation after four calls shows that the three refused ones did not bring the
    // program forward.
    EXPECT_EQ(windows.ownActivations.size(), 1u);

    // A wrong count leaves the open window as it is.
    controller.view()->zoomIn();
    controller.show({two[0]});
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(window->isVisible());
    // The zoom made beforehand is still there, so the view was not rebuilt either.
    EXPECT_DOUBLE_EQ(controller.view()->zoom(), 1.25);
}

TEST_F(CompareWindowControllerTest, ShowingAgainReplacesTheWindowWithAFreshView) {
    controller.show(two);
    // A guarded pointer, because the replaced window is freed later and the test must notice when
    // that happens.
    QPointer<QWidget> first = controller.window();
    controller.view()->zoomIn();
    controller.view()->dragChanged(QPointF(10, 10));
    controller.view()->dragEnded();

    // We are in front now: the replaced window returns no focus, and nothing
    // is remembered for the new one.
    windows.frontmost = kOurs;
    controller.show(two);
    EXPECT_TRUE(windows.activated.empty());
    EXPECT_NE(controller.window(), first.data());
    // Both outcomes are allowed at this point, already freed or merely hidden; the deferred
    // deletes sent below settle it.
    EXPECT_TRUE(!first || !first->isVisible());
    EXPECT_DOUBLE_EQ(controller.view()->zoom(), 1);
    EXPECT_EQ(controller.view()->pan(), QPointF());
    EXPECT_FALSE(controller.previousApplication());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

TEST_F(CompareWindowControllerTest, ClosingGivesTheFocusBack) {
    controller.show(two);
    // Stands for the comparison window having come to the front since it was shown.
    windows.frontmost = kOurs;
    controller.close();
    ASSERT_EQ(windows.activated.size(), 1u);
    EXPECT_EQ(windows.activated[0], kBrowser);
    // Closing hides the window but the controller still holds it, so window() can be used here.
    EXPECT_FALSE(controller.window()->isVisible());

    // The program quit meanwhile: nothing is activated.
    windows.frontmost = kBrowser;
    controller.show(two);
    // This time the window is closed directly and not through the controller. The count stays at
    // the 1 from the first closing.
    windows.terminatedWindows.insert(kBrowser.window);
    controller.window()->close();
    EXPECT_EQ(windows.activated.size(), 1u);
}

TEST_F(CompareWindowControllerTest, EscapeClosesAndGivesTheFocusBack) {
    controller.show(two);
    auto* view = controller.window()->findChild<CompareView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->focusPolicy(), Qt::StrongFocus);
    windows.frontmost = kOurs;
    // The view handles the plus key itself, while Escape, sent to the same widget, has to end in
    // closing the window around it.
    QTest::keyClick(view, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(view->zoom(), CompareView::kZoomStep);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(controller.window()->isVisible());
    ASSERT_EQ(windows.activated.size(), 1u);
    EXPECT_EQ(windows.activated[0], kBrowser);
}

}  // namespace
}  // namespace tolva
