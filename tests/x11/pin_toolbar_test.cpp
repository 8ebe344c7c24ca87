// x11-layouts: single
//
// The pin toolbar on a real X server with a window manager, driven with
// xdotool while another program's window is active: a button acts on the
// first click, the strip's background moves the pin, and so does a drag of
// the empty image.
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QTest>

#include "common/floating_snip_panel.h"
#include "common/pin_closure_button.h"
#include "pins/pin_canvas_view.h"
#include "pins/pin_content_view.h"
#include "pins/pin_toolbar_delegate.h"
#include "pins/pin_toolbar_view.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/screen_space.h"
#include "x11/support/foreign_window.h"
#include "x11/support/xdotool.h"

namespace tolva {
namespace {

using test::args;
using test::xdotool;

class RecordingDelegate : public PinToolbarDelegate {
public:
    std::vector<PinToolbarAction> actions;
    void toolbarDidPerform(PinToolbarView*, const PinToolbarAction& action) override {
        actions.push_back(action);
    }
};

class PinToolbarX11Test : public testing::Test {
protected:
    void SetUp() override {
        foreign = test::ForeignWindow::spawn(QStringLiteral("Other program"), QRect(100, 100, 900, 700));
        ASSERT_TRUE(foreign);
        ASSERT_TRUE(test::activateWithXdotool(foreign->window()));

        QImage image(520, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(0xff4070b0);
        panel =
            std::make_unique<FloatingSnipPanel>(ScreenSpace::current().toModel(QRect(300, 250, 520, 300)));
        view = new PinContentView(image, Size{520, 300}, scheduler);
        view->toolbar()->setDelegate(&delegate);
        panel->setContentView(view);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        ASSERT_TRUE(test::waitUntil([&] { return test::activeWindow() == foreign->window(); }));
    }
    void TearDown() override {
        if (view) view->toolbar()->setDelegate(nullptr);
    }

    // Moves the pointer to a point of the pin, placed by the X server itself
    // (Qt may learn the window's final place from the window manager late).
    QStringList pointerTo(QPoint inView) const {
        return args({"mousemove", "--window", quint64(panel->winId()), inView.x(), inView.y()});
    }
    // Presses at a point of the pin, drags by `by` in two steps and releases.
    bool dragFrom(QPoint inView, QPoint by) const {
        return xdotool(pointerTo(inView) + args({"mousedown", 1, "mousemove_relative", "--", by.x() / 2,
                                                 by.y() / 2, "mousemove_relative", "--", by.x() - by.x() / 2,
                                                 by.y() - by.y() / 2, "mouseup", 1}));
    }

    FakeScheduler scheduler;
    RecordingDelegate delegate;
    std::unique_ptr<test::ForeignWindow> foreign;
    std::unique_ptr<FloatingSnipPanel> panel;
    PinContentView* view = nullptr;
};

TEST_F(PinToolbarX11Test, ButtonActsOnTheFirstClickWhileAnotherProgramIsActive) {
    const QWidget* close = view->toolbar()->button(PinToolbarView::ItemID::close);
    ASSERT_TRUE(close->isVisible());
    const QPoint at = close->mapTo(view, close->rect().center());
    ASSERT_EQ(test::activeWindow(), foreign->window());
    ASSERT_TRUE(xdotool(pointerTo(at) + args({"click", 1})));
    ASSERT_TRUE(test::waitUntil([&] { return !delegate.actions.empty(); }));
    EXPECT_EQ(delegate.actions.front(), PinToolbarAction::of(PinToolbarAction::Kind::close));
    EXPECT_EQ(delegate.actions.size(), 1u);
}

TEST_F(PinToolbarX11Test, DraggingTheToolbarBackgroundMovesThePin) {
    // Between the last button of the row and the close button.
    ASSERT_EQ(view->childAt(QPoint(420, 25)), view->toolbar());
    const QPoint start = panel->pos();
    ASSERT_TRUE(dragFrom({420, 25}, {60, 40}));
    EXPECT_TRUE(test::waitUntil([&] { return panel->pos() == start + QPoint(60, 40); }))
        << panel->pos().x() << ", " << panel->pos().y();
    EXPECT_TRUE(delegate.actions.empty());
}

TEST_F(PinToolbarX11Test, DraggingEmptyImageMovesThePinOnlyWithTheSelectTool) {
    const QPoint start = panel->pos();
    ASSERT_TRUE(dragFrom({260, 200}, {50, 30}));
    EXPECT_TRUE(test::waitUntil([&] { return panel->pos() == start + QPoint(50, 30); }))
        << panel->pos().x() << ", " << panel->pos().y();

    // With the pen the same drag draws instead.
    view->canvas()->setTool(PinTool::pen);
    const QPoint moved = panel->pos();
    ASSERT_TRUE(dragFrom({260, 200}, {50, 30}));
    EXPECT_TRUE(test::waitUntil([&] { return !view->canvas()->history().document().strokes.empty(); }));
    EXPECT_EQ(panel->pos(), moved);
}

TEST_F(PinToolbarX11Test, OpacityMenuOpensBelowItsButtonAndSendsTheChoice) {
    view->toolbar()->setCurrentOpacity(0.8);
    const QWidget* opacity = view->toolbar()->button(PinToolbarView::ItemID::opacity);
    ASSERT_TRUE(opacity->isVisible());
    ASSERT_TRUE(xdotool(pointerTo(opacity->mapTo(view, opacity->rect().center())) + args({"click", 1})));
    ASSERT_TRUE(test::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    EXPECT_EQ(menu->title(), QStringLiteral("Opacity"));
    EXPECT_EQ(menu->pos(), opacity->mapToGlobal(QPoint(0, opacity->height() + 4)));

    QAction* sixty = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("60%")) sixty = a;
    ASSERT_NE(sixty, nullptr);
    const QPoint at = menu->mapToGlobal(menu->actionGeometry(sixty).center());
    ASSERT_TRUE(xdotool(args({"mousemove", at.x(), at.y(), "click", 1})));
    ASSERT_TRUE(test::waitUntil([&] { return !delegate.actions.empty(); }));
    EXPECT_EQ(delegate.actions, std::vector{PinToolbarAction::setOpacity(0.6)});
    EXPECT_TRUE(test::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
}

}  // namespace
}  // namespace tolva
