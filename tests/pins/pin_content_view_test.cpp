#include <memory>

#include <gtest/gtest.h>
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

namespace tolva {
namespace {

QImage solidImage(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xff3060a0);
    return image;
}

class PinContentViewTest : public testing::Test {
protected:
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
    view->toolbar()->setAnnotating(true);
    view->layoutSubviews();
    EXPECT_EQ(view->toolbar()->height(), 60);
}

TEST_F(PinContentViewTest, ToolbarAsksForTheNewLayoutByItself) {
    auto view = make({420, 200});
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->toolbar()->setAnnotating(true);
    QCoreApplication::sendPostedEvents(view.get(), QEvent::LayoutRequest);
    EXPECT_EQ(view->toolbar()->height(), 60);
}

}  // namespace
}  // namespace tolva
