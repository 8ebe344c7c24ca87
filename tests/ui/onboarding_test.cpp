// The welcome tour: its steps and buttons, finishing (flag written at once,
// the shell told, the window closed, all once), closing without finishing,
// and opening again.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "ui/key_cap.h"
#include "ui/onboarding_opener.h"
#include "ui/onboarding_view.h"
#include "ui/onboarding_window_controller.h"
#include "ui/permissions_step.h"
#include "ui/shortcuts_step.h"
#include "ui/step_indicator.h"
#include "ui_harness.h"

namespace tolva::test {
namespace {

// Looks at the stored bytes and not at the settings object, so a change still waiting to be saved
// does not count. The match needs JSON without a space after the colon.
bool storedFlag(UiHarness& h) {
    const QByteArray bytes = h.defaults.value(SettingsStore::settingsKey).toByteArray();
    return bytes.contains("\"hasCompletedOnboarding\":true");
}

TEST(OnboardingTest, StepsAndButtons) {
    UiHarness h;
    int finished = 0;
    OnboardingView view(h.settings, h.permissions, [&] { ++finished; });
    EXPECT_EQ(view.size(), QSize(820, 720));
    EXPECT_FALSE(view.backButton()->isEnabled());
    EXPECT_EQ(view.primaryButton()->text(), "Continue");
    EXPECT_EQ(view.indicator()->accessibleName(), "Step 1 of 3");
    // Called directly, past the disabled button, so the method itself has to stop at the first
    // step.
    view.back();
    EXPECT_EQ(view.step(), 0);
    view.primary();
    EXPECT_EQ(view.step(), 1);
    EXPECT_NE(qobject_cast<PermissionsStep*>(view.stepView()), nullptr);
    EXPECT_TRUE(view.backButton()->isEnabled());
    view.primary();
    EXPECT_EQ(view.primaryButton()->text(), "Get Started");
    EXPECT_EQ(view.indicator()->accessibleName(), "Step 3 of 3");
    EXPECT_EQ(finished, 0);
    // On the last step the button runs the callback and does not move on, so the step stays at 2,
    // the highest index.
    view.primary();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(view.step(), 2);
}

// WCAG's contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        // Turns an sRGB channel from 0 to 1 into linear light, since the weights below hold only
        // for linear values.
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The result
    // runs from 1 for equal colours to 21 for black and white (1.05 / 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(OnboardingTest, ThePrimaryButtonsTextReadsWellOnItsColour) {
    UiHarness h;
    OnboardingView view(h.settings, h.permissions, [] {});
    const QPalette p = view.primaryButton()->palette();
    // 4.5 is WCAG's AA minimum for text of normal size. The colours come from the palette, so one
    // set in another way, such as by a style sheet, may not be seen here.
    EXPECT_GE(contrast(p.color(QPalette::ButtonText), p.color(QPalette::Button)), 4.5);
}

TEST(OnboardingTest, YourShortcutsListsEveryEverydayActionWithItsBinding) {
    UiHarness h;
    OnboardingView view(h.settings, h.permissions, [] {});
    view.setStep(2);
    // The column is found by its object name, so renaming it in the step breaks this lookup.
    QWidget* everyday = view.stepView()->findChild<QWidget*>("column:Everyday");
    ASSERT_NE(everyday, nullptr);
    QStringList names;
    for (QLabel* l : everyday->findChildren<QLabel*>()) names << l->text();
    QStringList caps;
    for (KeyCap* cap : everyday->findChildren<KeyCap*>()) caps << cap->text();
    for (HotkeyAction a : {HotkeyAction::snip, HotkeyAction::ocrRegion, HotkeyAction::closePin}) {
        SCOPED_TRACE(a.rawValue().toStdString());
        EXPECT_TRUE(names.contains(a.title())) << names.join(", ").toStdString();
        // The expected text comes from the current settings, not from a fixed string, so changed
        // defaults do not break the test. Each of the three actions must have a binding, because
        // the optional is dereferenced.
        EXPECT_TRUE(caps.contains(h.settings.settings().combo(a)->nativeText())) << caps.join(", ").toStdString();
    }
}

TEST(OnboardingTest, ReturnPressesThePrimaryButton) {
    UiHarness h;
    OnboardingWindowController c(h.settings, h.permissions, [] {});
    c.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c.window()));
    // The key goes to the window and not to the button, so this covers the way Return finds the
    // button. The wait below lets the event loop run for up to two seconds in case the press takes
    // effect later.
    QTest::keyClick(c.window(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.view()->step() == 1; }, 2000));
}

TEST(OnboardingTest, FinishingWritesTheFlagAtOnceThenTellsTheShellThenCloses) {
    UiHarness h;
    std::vector<std::string> order;
    // The callback reaches the window through this pointer, which has to be set before primary()
    // on the last step runs the callback.
    OnboardingWindowController* controller = nullptr;
    OnboardingWindowController c(h.settings, h.permissions, [&] {
        // Records the state at the moment the shell is told: the flag must already be stored and
        // the window must still be open.
        order.push_back(storedFlag(h) ? "written" : "not written");
        order.push_back(controller->window()->isVisible() ? "visible" : "closed");
    });
    controller = &c;
    c.window()->show();
    c.view()->setStep(2);
    c.view()->primary();
    EXPECT_EQ(order, (std::vector<std::string>{"written", "visible"}));
    EXPECT_TRUE(h.settings.settings().hasCompletedOnboarding);
    EXPECT_FALSE(c.window()->isVisible());
    EXPECT_FALSE(h.settings.isSavePending()) << "written at once, not after the delay";
    c.complete();
    EXPECT_EQ(order.size(), 2u) << "a second completion does nothing";
}

TEST(OnboardingTest, ClosingLeavesTheFlagAlone) {
    UiHarness h;
    int finished = 0;
    OnboardingWindowController c(h.settings, h.permissions, [&] { ++finished; });
    c.window()->show();
    c.window()->close();
    // Gives a delayed save time to run, so the checks below would catch one that closing had
    // started.
    h.scheduler.advance(5);
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(h.settings.settings().hasCompletedOnboarding);
    EXPECT_FALSE(h.defaults.contains(SettingsStore::settingsKey));
}

TEST(OnboardingTest, OpeningAgainBringsTheVisibleWindowForwardOrStartsANewOne) {
    UiHarness h;
    OnboardingOpener opener(h.services());
    int finished = 0;
    opener.onFinish = [&] { ++finished; };
    opener.show();
    OnboardingWindowController* first = opener.current();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(opener.isWindowVisible());
    first->view()->setStep(1);
    opener.show();
    EXPECT_EQ(opener.current(), first);
    EXPECT_EQ(first->view()->step(), 1) << "the visible window keeps its step";
    // No events run between this close and the next show(), so the opener must not take a closed
    // window for an open one. The old pointer is not used again, as its controller may be gone.
    first->window()->close();
    opener.show();
    ASSERT_NE(opener.current(), nullptr);
    EXPECT_EQ(opener.current()->view()->step(), 0) << "a new window starts at the first step";
    opener.current()->view()->setStep(2);
    opener.current()->view()->primary();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(opener.isWindowVisible());
}

// A closed tour window is never shown again: it goes once the close is done,
// finished or not, and the next opening works as the first.
TEST(OnboardingTest, AClosedTourWindowGoesAndTheNextOpeningStartsAfresh) {
    UiHarness h;
    OnboardingOpener opener(h.services());
    int finished = 0;
    opener.onFinish = [&] { ++finished; };
    opener.show();
    // QPointer turns null when the window is destroyed, so the check below proves that it was
    // deleted and not just hidden.
    QPointer<QWidget> first = opener.current()->window();
    first->close();
    // The window goes only after its close is done, so pending events have to run before the
    // checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(opener.current(), nullptr);
    EXPECT_FALSE(first);

    opener.show();
    ASSERT_NE(opener.current(), nullptr);
    EXPECT_TRUE(opener.isWindowVisible());
    opener.current()->view()->setStep(2);
    opener.current()->view()->primary();
    EXPECT_EQ(finished, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(opener.current(), nullptr) << "a finished tour goes too";
}

TEST(OnboardingTest, ShortcutsStepShowsCurrentBindings) {
    UiHarness h;
    AppSettings s = h.settings.settings();
    // Without a binding for the launcher, the hint has to read "Not set" where the shortcut would
    // stand.
    s.setCombo(std::nullopt, HotkeyAction::commandLauncher);
    h.settings.setSettings(s);
    // Another program (the window manager) holds the drawing shortcut.
    h.settings.setFailedHotkeyActions({HotkeyAction(HotkeyAction::screenDraw).rawValue()});
    // The first list fills the Everyday column with ten actions, the second fills Windows with
    // one.
    ShortcutsStep step(
        h.settings,
        {HotkeyAction::snip, HotkeyAction::closePin, HotkeyAction::closeAllPins,
         HotkeyAction::toggleClickThrough, HotkeyAction::toggleAnnotation, HotkeyAction::screenDraw,
         HotkeyAction::openMedia, HotkeyAction::hideMedia, HotkeyAction::notes, HotkeyAction::calendar},
        {HotkeyAction::placementMode});
    EXPECT_EQ(
        ShortcutsStep::paletteHint(h.settings),
        "Forgot a shortcut? Not set opens a clickable palette with every action and its live on/off state.");
    QStringList caps;
    for (KeyCap* cap : step.findChildren<KeyCap*>()) caps << cap->text();
    EXPECT_TRUE(caps.contains("Ctrl+Alt+S")) << caps.join(", ").toStdString();
    EXPECT_TRUE(caps.contains("Ctrl+Alt+D (unavailable)")) << caps.join(", ").toStdString();
    // One cap for each action in the two lists, 10 + 1, so an action whose shortcut is unavailable
    // still keeps its cap.
    EXPECT_EQ(caps.size(), 11);
    // Counts only the column's direct children, so a frame of the same name deeper inside a row is
    // left out.
    const auto dividers = [&](const QString& column) {
        return step.findChild<QWidget*>("column:" + column)
            ->findChildren<QFrame*>("rowDivider", Qt::FindDirectChildrenOnly)
            .size();
    };
    // Dividers stand between rows and not after the last: ten rows give nine, a single row gives
    // none.
    EXPECT_EQ(dividers("Everyday"), 9);
    EXPECT_EQ(dividers("Windows"), 0);
}

}  // namespace
}  // namespace tolva::test
