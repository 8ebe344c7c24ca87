// x11-layouts: single
//
// The mini calendar on a real X server, let go after it stayed hidden (the
// release delay driven by a fake clock): a date typed into its field with the
// real keyboard, refused by Return and left there, is in the field of the
// calendar built again at the next opening, still marked as refused.
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "calendar/mini_calendar_controller.h"
#include "calendar/mini_calendar_view.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/linux/ini_defaults_store.h"
#include "platform/qt_scheduler.h"
#include "platform/x11/x11_window_system.h"
#include "support/focus_restorer.h"
#include "support/settings_store.h"
#include "x11/support/waiting.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

struct Calendar {
    QtScheduler scheduler;
    IniDefaultsStore defaults;
    SettingsStore settings{defaults, scheduler};
    X11WindowSystem windowSystem;
    FocusRestorer focus{windowSystem};
    // The calendar's own delays (the release of its hidden panel).
    FakeScheduler clock;
    MiniCalendarController controller{
        {settings, clock, focus, windowSystem, [] { return QPoint(100, 100); }}};

    // Shows the calendar and waits until it has the keyboard.
    bool open() {
        controller.show();
        QWidget* panel = controller.panel();
        return panel && QTest::qWaitForWindowExposed(panel) &&
               waitFor([&] { return panel->isActiveWindow(); });
    }
};

TEST(CalendarKeptStateX11Test, TheTypedDateOutlivesTheReleaseOfTheHiddenCalendar) {
    Calendar c;
    ASSERT_TRUE(c.open());
    QLineEdit* field = c.controller.view()->dateField();
    const QPoint at = field->mapToGlobal(field->rect().center());
    ASSERT_TRUE(xdotool(args({"mousemove", "--sync", at.x(), at.y()})) && xdotool(args({"click", "1"})));
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "2031-13-40"}));
    ASSERT_TRUE(waitFor([&] { return field->text() == QStringLiteral("2031-13-40"); }))
        << field->text().toStdString();
    // No such date: the field keeps the text and marks it.
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(waitFor([&] { return c.controller.view()->isDateInputInvalid(); }));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(waitFor([&] { return !c.controller.isPanelVisible(); }));

    c.clock.advance(MiniCalendarController::kReleaseHiddenSeconds + 1);
    ASSERT_EQ(c.controller.panel(), nullptr) << "the hidden calendar was not let go";

    ASSERT_TRUE(c.open());
    MiniCalendarView* view = c.controller.view();
    EXPECT_EQ(view->dateField()->text(), QStringLiteral("2031-13-40"));
    EXPECT_TRUE(view->isDateInputInvalid());
    // The keyboard starts on the calendar, as at every opening, and the
    // text typed is still the user's to mend.
    const QPoint again = view->dateField()->mapToGlobal(view->dateField()->rect().center());
    ASSERT_TRUE(xdotool(args({"mousemove", "--sync", again.x(), again.y()})) &&
                xdotool(args({"click", "1"})));
    ASSERT_TRUE(waitFor([&] { return view->dateField()->hasFocus(); }));
    ASSERT_TRUE(xdotool({"key", "End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "02-15"}));
    ASSERT_TRUE(waitFor([&] { return view->dateField()->text() == QStringLiteral("2031-02-15"); }))
        << view->dateField()->text().toStdString();
    ASSERT_TRUE(xdotool({"key", "Return"}));
    // A date that jumps empties the field.
    EXPECT_TRUE(waitFor([&] { return view->dateField()->text().isEmpty(); }));
    EXPECT_FALSE(view->isDateInputInvalid());
}

}  // namespace
}  // namespace tolva::test
