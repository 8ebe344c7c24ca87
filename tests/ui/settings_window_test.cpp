// The settings window: built once and kept, the focus handed back on close,
// the sidebar and chrome following the selection, and looking at every pane
// writes nothing.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "platform/fake/fake_scheduler.h"
#include "ui/settings_pane_chrome.h"
#include "ui/settings_sidebar.h"
#include "ui/settings_view.h"
#include "ui/settings_window_controller.h"
#include "ui/shortcut_recorder.h"
#include "ui/shortcut_recorder_model.h"
#include "ui/shortcuts_pane.h"
#include "ui_harness.h"

#include "platform/fake/fake_scheduler.h"

namespace tolva::test {
namespace {

// The program in front before the settings appear. Its window field is the key by which the fake
// window system later marks it as terminated.
const RunningApplication kEditor{77, 500, "editor"};

TEST(SettingsWindowTest, BuiltOnceKeptAndTheFocusGoesBackOnClose) {
    UiHarness h;
    SettingsWindowController c(h.services());
    int menuBars = 0;
    // The hook has to be set before the first show(), because that is when the window and its menu
    // bar are built.
    c.makeMenuBar = [&](QWidget* parent) {
        ++menuBars;
        return new QMenuBar(parent);
    };
    EXPECT_EQ(c.window(), nullptr) << "nothing is built before the first showing";
    // Set before show(), which remembers the program in front at that moment as the one to return
    // to.
    h.windowSystem.frontmost = kEditor;
    c.show();
    ASSERT_NE(c.window(), nullptr);
    QMainWindow* window = c.window();
    EXPECT_EQ(window->windowTitle(), "Tarnwick Settings");
    EXPECT_EQ(menuBars, 1);
    EXPECT_EQ(c.view()->size(), QSize(940, 680));
    EXPECT_EQ(c.view()->minimumSize(), QSize(900, 620));
    EXPECT_EQ(c.previousApplication(), kEditor);
    EXPECT_GE(h.probe.trustChecks, 1) << "the grants are read on showing";

    // A second request while visible keeps what was remembered.
    h.windowSystem.frontmost = RunningApplication{88, 600, "terminal"};
    c.view()->select(SettingsSection::pins);
    c.show();
    EXPECT_EQ(c.window(), window);
    EXPECT_EQ(c.previousApplication(), kEditor);

    // Closing only hides the window. The same pointer stays valid and is used again further down.
    window->close();
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(h.windowSystem.activated.size(), 1u);
    EXPECT_EQ(h.windowSystem.activated[0], kEditor);
    // The remembered program is dropped once the focus has been handed back, so the next showing
    // starts afresh.
    EXPECT_EQ(c.previousApplication(), std::nullopt);

    // The selection survives hiding; a remembered program that quit is not activated.
    h.windowSystem.frontmost = kEditor;
    c.show();
    EXPECT_EQ(c.view()->selection(), SettingsSection::pins);
    // The editor quits while the settings are open. The count of activations staying at 1 shows
    // that closing did not try to bring it back.
    h.windowSystem.terminatedWindows.insert(kEditor.window);
    window->close();
    EXPECT_EQ(h.windowSystem.activated.size(), 1u);
}

// Hidden a while, the window goes; the next showing builds a new one on the
// section the old one showed, which works as the first did.
TEST(SettingsWindowTest, AWindowHiddenAWhileGoesAndComesBackOnItsSection) {
    UiHarness h;
    // A scheduler of the test's own, handed to the controller, so the wait passes only when the
    // test advances it.
    FakeScheduler scheduler;
    SettingsWindowController c(h.services());
    c.releaseWhileHidden(scheduler);
    h.windowSystem.frontmost = kEditor;
    c.show();
    // A QPointer becomes null when its window is destroyed, so the test can see the release
    // without touching a dead pointer.
    QPointer<QMainWindow> first = c.window();
    c.view()->select(SettingsSection::pins);
    first->close();
    // One second short of the limit, the window is shown again and kept. It is then closed and
    // waits another limit minus one, so the hidden time adds up to more than the limit, but the
    // wait began anew. The last 1.5 seconds take the second wait half a second past the limit, and
    // the window goes.
    scheduler.advance(SettingsWindowController::kReleaseHiddenSeconds - 1);
    c.show();
    EXPECT_EQ(c.window(), first.data()) << "a quick return keeps the window";
    first->close();
    scheduler.advance(SettingsWindowController::kReleaseHiddenSeconds - 1);
    ASSERT_TRUE(first) << "every hide starts the wait again";
    scheduler.advance(1.5);
    EXPECT_FALSE(first);
    EXPECT_EQ(c.window(), nullptr);
    EXPECT_EQ(c.view(), nullptr);

    // Cleared so that the count below covers only the new window's close and not the two closes of
    // the old one.
    h.windowSystem.activated.clear();
    c.show();
    ASSERT_NE(c.window(), nullptr);
    EXPECT_TRUE(c.window()->isVisible());
    EXPECT_EQ(c.window()->windowTitle(), "Tarnwick Settings");
    EXPECT_EQ(c.view()->selection(), SettingsSection::pins);
    // The section has to be restored in the pane's heading as well as in the selection, although
    // the view that held it was destroyed.
    EXPECT_EQ(c.view()->chrome().titleText(), "Pins");
    EXPECT_EQ(c.previousApplication(), kEditor);
    c.window()->close();
    ASSERT_EQ(h.windowSystem.activated.size(), 1u) << "the focus goes back from the new window too";
    EXPECT_EQ(h.windowSystem.activated[0], kEditor);
}

TEST(SettingsWindowTest, SidebarOrderHoverAndChrome) {
    UiHarness h;
    SettingsWindowController c(h.services());
    c.show();
    SettingsView& view = *c.view();
    SettingsSidebar& sidebar = view.sidebar();
    EXPECT_EQ(view.selection(), SettingsSection::general);
    EXPECT_EQ(view.chrome().titleText(), "General");

    // About stands apart, below every other row.
    const int aboutY = sidebar.button(SettingsSection::about)->geometry().top();
    for (SettingsSection s : allSettingsSections())
        if (s != SettingsSection::about) {
            EXPECT_LT(sidebar.button(s)->geometry().bottom() + 20, aboutY);
        }

    // When the pointer moves quickly, the next row can report its entry before the last one
    // reports its exit. An exit may therefore clear the hover only if it comes from the row that
    // is still hovered.
    sidebar.rowEntered(SettingsSection::pins);
    sidebar.rowEntered(SettingsSection::draw);
    sidebar.rowLeft(SettingsSection::pins);
    EXPECT_EQ(sidebar.hovered(), SettingsSection::draw) << "a late exit of the first row keeps the second";
    sidebar.rowLeft(SettingsSection::draw);
    EXPECT_EQ(sidebar.hovered(), std::nullopt);

    // The focus frame follows the selection: never two rows that look chosen.
    QWidget* window = sidebar.window();
    window->activateWindow();
    // A widget has the focus only while its window is the active one, so the checks below would
    // fail if the test did not wait for the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    sidebar.button(SettingsSection::general)->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(sidebar.button(SettingsSection::pins), Qt::LeftButton);
    EXPECT_EQ(view.selection(), SettingsSection::pins);
    EXPECT_FALSE(sidebar.button(SettingsSection::general)->hasFocus());
    EXPECT_TRUE(sidebar.button(SettingsSection::pins)->hasFocus());

    // Unlike a mouse press, click() does not move the keyboard focus by itself. The focus has to
    // come from the change of selection.
    sidebar.button(SettingsSection::shortcuts)->click();
    EXPECT_TRUE(sidebar.button(SettingsSection::shortcuts)->hasFocus()) << "a selection made otherwise moves it too";
    EXPECT_EQ(view.chrome().titleText(), "Shortcuts");
    EXPECT_EQ(view.chrome().subtitleText(), "Rebind every global action and the radial menu.");
    ASSERT_NE(qobject_cast<ShortcutsPane*>(view.chrome().content()), nullptr);
    // The pane's highlight is the colour of the general section, although the shortcuts section is
    // the one selected.
    EXPECT_EQ(view.chrome().content()->palette().color(QPalette::Highlight),
              settingsSectionColor(SettingsSection::general));
}

TEST(SettingsWindowTest, OpeningEveryPaneWritesNothing) {
    UiHarness h;
    // Written once up front, so that there is a stored record and a count of writes to compare
    // with at the end.
    h.settings.write();
    const int writes = h.defaults.totalWrites();
    const QVariant stored = h.defaults.value(SettingsStore::settingsKey);
    SettingsWindowController c(h.services());
    c.show();
    for (SettingsSection s : allSettingsSections()) {
        c.view()->select(s);
        UiHarness::settle();
    }
    // Saves are delayed, so time is moved on to let any write caused by opening a pane actually
    // happen before the count is read.
    h.scheduler.advance(5);
    c.window()->close();
    // The count catches a pane that saves an identical record, which comparing the stored value
    // alone would miss.
    EXPECT_EQ(h.defaults.totalWrites(), writes);
    EXPECT_EQ(h.defaults.value(SettingsStore::settingsKey), stored);
    EXPECT_FALSE(h.settings.isSavePending());
}

TEST(SettingsWindowTest, LosingTheFocusOrSwitchingSectionEndsARecording) {
    UiHarness h;
    SettingsWindowController c(h.services());
    c.show();
    c.view()->select(SettingsSection::shortcuts);
    auto* pane = qobject_cast<ShortcutsPane*>(c.view()->chrome().content());
    ASSERT_NE(pane, nullptr);
    ShortcutRecorder* recorder = pane->recorder(HotkeyAction::notes);
    recorder->recordButton()->click();
    ASSERT_TRUE(recorder->model().isRecording());
    EXPECT_EQ(recorder->recordButton()->text(), "Press keys…");
    // Called directly in place of a real loss of focus, so this does not depend on how the
    // platform activates windows.
    c.windowDidResignKey();
    EXPECT_FALSE(recorder->model().isRecording());

    recorder->recordButton()->click();
    ASSERT_TRUE(recorder->model().isRecording());
    // The selection changes while a recording is running. The recorder is not used after this, as
    // its pane has been replaced; the notices show how the recording ended.
    c.view()->select(SettingsSection::about);
    // Every begin has its own end: one from losing the focus and one from leaving the section. A
    // recording left open, or ended twice, would change this list.
    EXPECT_EQ(h.notices, (QStringList{"begin", "end", "begin", "end"}));
}

}  // namespace
}  // namespace tolva::test
