/*
 * Runs the mini calendar's controller, model and view together on fake services, with real Qt
 * widgets receiving the events. The tests send keys, clicks and window events to the panel, then
 * read the result from the model, the view's widgets or the activations recorded by the fake
 * window system. The clock starts one minute before midnight at the end of March 2026, and it
 * moves only when a test advances it. Most expected dates, and the wait before a hidden panel is
 * released, depend on that start.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>

#include "calendar/mini_calendar_cells.h"
#include "calendar/mini_calendar_controller.h"
#include "calendar/mini_calendar_model.h"
#include "calendar/mini_calendar_view.h"
#include "fakes/fake_panel_services.h"

namespace tolva {
namespace {

const RunningApplication kEditor{0x600001, 901, QStringLiteral("Editor")};
// Carries our own process id, so the controller can tell it from another program in front.
const RunningApplication kOurs{0x500001, FakeWindowSystem::kOwnPid, QStringLiteral("Tarnwick")};

// The fakes are a base class and not members, so they exist before the controller that is built
// from them.
class MiniCalendarControllerTest : public testing::Test, protected FakePanelServices {
protected:
    MiniCalendarControllerTest() {
        windows.frontmost = kEditor;
        // Late enough for a short advance to cross into April.
        scheduler.setWallStart(QDateTime(QDate(2026, 3, 31), QTime(23, 59)));
        // Counts every report, so tests can also notice one that should not have been sent.
        controller.onChange = [this] { ++changes; };
    }

    void press(Qt::Key key) {
        // Keys go to the widget with the focus inside the panel, as typed ones would, or to the
        // panel itself if there is none.
        QWidget* target =
            controller.panel()->focusWidget() ? controller.panel()->focusWidget() : controller.panel();
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        // Delivers the event before returning, so the result can be checked on the next line.
        QApplication::sendEvent(target, &event);
    }
    int shownMonth() { return controller.model().displayedMonth(); }

    // The fixed point takes the place of the mouse pointer, and the tests expect it to select the
    // primary screen.
    MiniCalendarController controller{{settings, scheduler, focus, windows, [] { return QPoint(20, 20); }}};
    int changes = 0;
};

TEST_F(MiniCalendarControllerTest, OpensAtTheTopRightOfTheDisplayUnderThePointerOnToday) {
    controller.show();
    ASSERT_TRUE(controller.isPanelVisible());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(controller.panel()->size(), QSize(320, 410));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is one less than the real edge, hence the + 1. On an area from 0 with a width
    // of 800 this gives 799 + 1 - 320 - 16 = 464, which leaves 16 pixels beside the panel.
    EXPECT_EQ(controller.panel()->pos(), QPoint(area.right() + 1 - 320 - 16, area.top() + 16));
    // The model stands for a month by its first day.
    EXPECT_EQ(controller.model().month().date(), QDate(2026, 3, 1));
    EXPECT_EQ(windows.ownActivations.size(), 1u);
}

TEST_F(MiniCalendarControllerTest, ArrowsPageUnlessTheDateIsTypedAndEscapeCloses) {
    controller.show();
    press(Qt::Key_Right);
    EXPECT_EQ(shownMonth(), 4);
    // Back from April to March, then on to February.
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_EQ(shownMonth(), 2);

    controller.view()->dateField()->setFocus();
    ASSERT_EQ(controller.panel()->focusWidget(), controller.view()->dateField());
    press(Qt::Key_Right);
    EXPECT_EQ(shownMonth(), 3) << "an empty field leaves the arrows to the calendar";
    // Setting the text puts the caret behind it at 2, so one step to the left gives the 1 expected
    // below.
    controller.view()->dateField()->setText(QStringLiteral("12"));
    press(Qt::Key_Left);
    EXPECT_EQ(shownMonth(), 3) << "the arrow moves the caret";
    EXPECT_EQ(controller.view()->dateField()->cursorPosition(), 1);

    // Puts our program in front, as after a real opening. Closing then has something to give back,
    // namely the editor that was in front at show().
    windows.frontmost = kOurs;
    press(Qt::Key_Escape);
    EXPECT_FALSE(controller.isPanelVisible());
    ASSERT_EQ(windows.activated.size(), 1u);
    EXPECT_EQ(windows.activated[0], kEditor);
    // One report for the opening and one for the closing.
    EXPECT_EQ(changes, 2);
    controller.hide(true);
    EXPECT_EQ(changes, 2) << "a hidden calendar reports nothing";
}

// A panel hidden a while goes; shown again before that, it is the same one.
// Built again, it opens where and as the first one did and works.
TEST_F(MiniCalendarControllerTest, AHiddenPanelGoesAfterAWhileAndComesBackWorking) {
    controller.show();
    const QWidget* first = controller.panel();
    press(Qt::Key_Escape);
    // Stops one second before the panel would be released.
    scheduler.advance(MiniCalendarController::kReleaseHiddenSeconds - 1);
    controller.show();
    EXPECT_EQ(controller.panel(), first) << "a quick return keeps the panel";
    press(Qt::Key_Escape);
    scheduler.advance(MiniCalendarController::kReleaseHiddenSeconds - 1);
    ASSERT_TRUE(controller.panel()) << "every hide starts the wait again";
    // Half a second past the full wait, counted from the second hide.
    scheduler.advance(1.5);
    EXPECT_EQ(controller.panel(), nullptr);
    EXPECT_EQ(controller.view(), nullptr);

    controller.show();
    ASSERT_TRUE(controller.isPanelVisible());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(controller.panel()->pos(), QPoint(area.right() + 1 - 320 - 16, area.top() + 16));
    press(Qt::Key_Right);
    // The calendar opened on March again, so all the waits together must stay under the minute
    // left before midnight. With kReleaseHiddenSeconds above 30 the day would change, and this
    // would be May.
    EXPECT_EQ(shownMonth(), 4);
    press(Qt::Key_Escape);
    EXPECT_FALSE(controller.isPanelVisible());
}

TEST_F(MiniCalendarControllerTest, LosingTheFocusClosesWithoutActivatingAnything) {
    controller.show();
    // Sent by hand, so the test does not depend on a real window losing the focus.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(controller.panel(), &deactivate);
    EXPECT_FALSE(controller.isPanelVisible());
    // The user has already moved to another window, and activating the earlier program would take
    // the focus away from it.
    EXPECT_TRUE(windows.activated.empty());
}

TEST_F(MiniCalendarControllerTest, EveryOpeningStartsOnTodayAndTodayFollowsMidnight) {
    controller.show();
    controller.model().nextPage();
    // Leaves both the page and the zoom away from their starting values, so the next opening has
    // something to reset.
    controller.model().setZoom(MiniCalendarZoom::decade);
    controller.hide(false);
    scheduler.advance(120);  // 1 April, 00:01
    controller.show();
    EXPECT_EQ(controller.model().zoom(), MiniCalendarZoom::month);
    EXPECT_EQ(controller.model().month().date(), QDate(2026, 4, 1));
    const auto cells = controller.view()->gridCells();
    int todays = 0;
    for (QWidget* w : cells) {
        // The cast relies on the month zoom checked above, where the grid consists of day cells.
        auto* cell = static_cast<MiniCalendarDayCell*>(w);
        if (cell->day().isToday) {
            ++todays;
            EXPECT_EQ(cell->day().day, 1);
        }
    }
    EXPECT_EQ(todays, 1);
}

TEST_F(MiniCalendarControllerTest, ClicksSelectDaysAndZoomOutThroughTheTitle) {
    controller.show();
    MiniCalendarView* view = controller.view();
    auto cells = view->gridCells();
    // The grid lists only the days of the month itself, so index 9 is the 10th.
    ASSERT_EQ(cells.size(), 31);  // March
    static_cast<QAbstractButton*>(cells[9])->click();
    // Carries out pending deleteLater() calls, which would otherwise wait for an event loop. Fetch
    // the cells again after this instead of using the old pointers.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(controller.model().selectedDate().date().day(), 10);
    EXPECT_TRUE(view->selectedDateLabel()->text().contains(QStringLiteral("10")));

    view->titleButton()->click();
    EXPECT_EQ(controller.model().zoom(), MiniCalendarZoom::year);
    ASSERT_EQ(view->gridCells().size(), 12);
    view->titleButton()->click();
    EXPECT_EQ(controller.model().zoom(), MiniCalendarZoom::decade);
    EXPECT_FALSE(view->titleButton()->isEnabled()) << "the decade title zooms no further";
    cells = view->gridCells();
    ASSERT_EQ(cells.size(), 12);
    // Index 1 is 2020, so the twelve years start with 2019, the last year of the decade before.
    static_cast<QAbstractButton*>(cells[1])->click();  // 2020
    EXPECT_EQ(controller.model().zoom(), MiniCalendarZoom::year);
    EXPECT_EQ(controller.model().displayedYear(), 2020);
    static_cast<QAbstractButton*>(view->gridCells()[5])->click();  // June
    EXPECT_EQ(controller.model().zoom(), MiniCalendarZoom::month);
    // The 10th chosen in March 2026 is kept while the year and the month change.
    EXPECT_EQ(controller.model().selectedDate().date(), QDate(2020, 6, 10));
}

TEST_F(MiniCalendarControllerTest, TheJumpFieldMarksWhatItCannotRead) {
    controller.show();
    MiniCalendarView* view = controller.view();
    // Collects all visible label texts, so an error message appearing anywhere in the view would
    // change the list.
    const auto visibleLabels = [view] {
        QStringList texts;
        for (const QLabel* label : view->findChildren<QLabel*>())
            if (label->isVisible()) texts << label->text();
        return texts;
    };
    const QStringList before = visibleLabels();
    // Dates with dots are not understood. The text must stay as typed, spaces included, so that
    // the user can correct it.
    view->dateField()->setText(QStringLiteral("  14.03.2026 "));
    view->jumpToTypedDate();
    EXPECT_TRUE(view->isDateInputInvalid());
    EXPECT_EQ(view->dateField()->text(), QStringLiteral("  14.03.2026 "));
    EXPECT_EQ(visibleLabels(), before) << "only the field's border tells";
    QTest::keyClick(view->dateField(), Qt::Key_Backspace);
    EXPECT_FALSE(view->isDateInputInvalid()) << "an edit clears the mark";

    // Spaces around a readable date are ignored, and the field is emptied once the jump has
    // worked.
    view->dateField()->setText(QStringLiteral(" 2026-03-14 "));
    QTest::keyClick(view->dateField(), Qt::Key_Return);
    EXPECT_FALSE(view->isDateInputInvalid());
    EXPECT_EQ(view->dateField()->text(), QString());
    EXPECT_EQ(controller.model().selectedDate().date(), QDate(2026, 3, 14));
}

TEST_F(MiniCalendarControllerTest, TheOpacitySliderWritesTheSetting) {
    controller.show();
    MiniCalendarView* view = controller.view();
    EXPECT_EQ(view->opacityLabel()->text(), QStringLiteral("94%"));
    // The slider counts in thousandths, so 625 stands for 0.625.
    view->opacitySlider()->setValue(625);
    EXPECT_DOUBLE_EQ(settings.settings().calendar.backgroundOpacity, 0.625);
    // 62.5 becomes 63, where rounding halves to the even number would give 62.
    EXPECT_EQ(view->opacityLabel()->text(), QStringLiteral("63%")) << "halves away from zero";
}

}  // namespace
}  // namespace tolva
