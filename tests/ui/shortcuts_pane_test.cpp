// The Shortcuts section: bindings written through the store, conflicts and
// refused combinations shown on their rows, the radial switch as a user
// default, and "Restore Defaults" behind a question.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "ui/shortcut_recorder.h"
#include "ui/shortcut_recorder_model.h"
#include "ui/shortcut_recording_coordinator.h"
#include "ui/shortcuts_pane.h"
#include "ui/toggle_switch.h"
#include "ui_harness.h"

namespace tolva::test {
namespace {

constexpr ModifierSet kCtrlAlt = ModifierSet::control | ModifierSet::option;

// The pane is built from references to the harness and the coordinator, so it has to stay the last
// member: built after them and destroyed before them.
struct Pane {
    UiHarness h;
    ShortcutRecordingCoordinator coordinator;
    ShortcutsPane pane{h.settings, coordinator, &h.notifier, h.defaults, h.dialogs};
    Pane() {
        pane.resize(700, 900);
        pane.show();
    }
    // isVisibleTo asks whether the label would show if the pane did, so the answer depends on what
    // is hidden inside the pane and not on the pane's own window.
    bool conflictShown(HotkeyAction a) { return pane.conflictLabel(a)->isVisibleTo(&pane); }
    bool unavailableShown(HotkeyAction a) { return pane.unavailableLabel(a)->isVisibleTo(&pane); }
};

TEST(ShortcutsPaneTest, EveryActionOnceByCategory) {
    using C = HotkeyAction::Category;
    // 11 + 2 + 1 + 2 + 1 + 1 makes 18, which has to equal HotkeyAction::count. A new action
    // therefore needs the number of its category raised here.
    const std::pair<C, std::size_t> counts[] = {{C::pins, 11}, {C::media, 2},  {C::screen, 1},
                                                {C::notes, 2}, {C::window, 1}, {C::app, 1}};
    std::size_t total = 0;
    for (auto [category, count] : counts) {
        EXPECT_EQ(ShortcutsPane::actions(category).size(), count) << category.title().toStdString();
        total += count;
    }
    EXPECT_EQ(total, HotkeyAction::count);
}

TEST(ShortcutsPaneTest, RecordingWritesTheBinding) {
    Pane p;
    ShortcutRecorder* notes = p.pane.recorder(HotkeyAction::notes);
    EXPECT_EQ(notes->recordButton()->text(), "Ctrl+Alt+N");
    // The click starts the recording and the press then goes straight to the model, so no keyboard
    // focus or real key event is involved.
    notes->recordButton()->click();
    notes->model().handle({16, kCtrlAlt});  // Ctrl+Alt+Y, which no action has
    // Events are run before the store is read, so the check also holds for work the pane leaves to
    // the event loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(p.h.alerts.shown.empty()) << "a free combination needs no question";
    EXPECT_EQ(p.h.settings.settings().combo(HotkeyAction::notes), KeyCombo(16, kCtrlAlt));

    // Clearing it: the row reads "Not set".
    notes->clearButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(p.h.settings.settings().combo(HotkeyAction::notes), std::nullopt);
    EXPECT_EQ(notes->recordButton()->text(), "Not set");
    // With nothing bound there is nothing left to clear, so the row hides the button.
    EXPECT_FALSE(notes->clearButton()->isVisibleTo(&p.pane));
}

// Recording a combination another action has offers to move it; it never
// leaves two actions on one combination.
TEST(ShortcutsPaneTest, ACombinationInUseMovesOnlyWhenTheUserAgrees) {
    for (const bool move : {true, false}) {
        SCOPED_TRACE(move);
        Pane p;
        // Key code 1 is S: Ctrl+Alt+S is the snip shortcut.
        const KeyCombo snipCombo(1, kCtrlAlt);
        ASSERT_EQ(p.h.settings.settings().combo(HotkeyAction::snip), snipCombo);
        // Set before the key press, because the question comes up while the recorded combination
        // is being handled. The first button is "Use Here", the second "Cancel".
        p.h.alerts.responses = {move ? Alert::kFirstButton : Alert::kSecondButton};
        ShortcutRecorder* notes = p.pane.recorder(HotkeyAction::notes);
        notes->recordButton()->click();
        notes->model().handle({1, kCtrlAlt});
        QCoreApplication::processEvents();

        ASSERT_EQ(p.h.alerts.shown.size(), 1u);
        const Alert& a = p.h.alerts.shown[0];
        EXPECT_EQ(a.message, "Ctrl+Alt+S is used by Snip and Pin. Use it here instead?");
        EXPECT_EQ(a.buttons, (QStringList{"Use Here", "Cancel"}));
        const AppSettings now = p.h.settings.settings();
        // Agreeing gives notes the combination and leaves snip with none. Declining keeps both as
        // they were: key code 45 is N, the Ctrl+Alt+N that notes starts with.
        EXPECT_EQ(now.combo(HotkeyAction::notes), move ? std::optional(snipCombo) : std::optional(KeyCombo(45, kCtrlAlt)));
        EXPECT_EQ(now.combo(HotkeyAction::snip), move ? std::nullopt : std::optional(snipCombo));
        EXPECT_EQ(notes->recordButton()->text(), move ? "Ctrl+Alt+S" : "Ctrl+Alt+N");
        // Holds for both answers: the old owner loses the combination when the new one gets it, so
        // the store ends with no duplicate and neither row shows a conflict.
        EXPECT_TRUE(now.conflictingActions().empty());
        EXPECT_FALSE(p.conflictShown(HotkeyAction::notes));
        EXPECT_FALSE(p.conflictShown(HotkeyAction::snip));
    }
}

TEST(ShortcutsPaneTest, AStoredDuplicateShowsOnBothRows) {
    Pane p;
    AppSettings s = p.h.settings.settings();
    s.setCombo(KeyCombo(1, kCtrlAlt), HotkeyAction::notes);
    // Written straight to the store, past the question the pane would ask. No events are run
    // before the checks, so the rows have to follow the store's change at once. Snip is marked too
    // although its own binding was not touched.
    p.h.settings.setSettings(s);
    EXPECT_TRUE(p.conflictShown(HotkeyAction::notes));
    EXPECT_TRUE(p.conflictShown(HotkeyAction::snip));
    EXPECT_FALSE(p.conflictShown(HotkeyAction::calendar));
}

TEST(ShortcutsPaneTest, RefusedCombinationsAreMarked) {
    Pane p;
    EXPECT_FALSE(p.unavailableShown(HotkeyAction::calendar));
    // The store takes failed actions by their string names, while the pane is asked by
    // HotkeyAction; the two have to agree for the right row to be marked.
    p.h.settings.setFailedHotkeyActions({"calendar"});
    EXPECT_TRUE(p.unavailableShown(HotkeyAction::calendar));
    EXPECT_EQ(p.pane.unavailableLabel(HotkeyAction::calendar)->text(),
              "The desktop or another app already owns this combination. Choose a different one.");
    EXPECT_FALSE(p.unavailableShown(HotkeyAction::notes));
}

TEST(ShortcutsPaneTest, RadialSwitchIsAUserDefault) {
    Pane p;
    EXPECT_TRUE(p.pane.radialSwitch()->isChecked());
    // On is what the switch shows when nothing is stored. Building the pane must not write that
    // default.
    EXPECT_FALSE(p.h.defaults.contains(ShortcutsPane::radialMenuEnabledKey));
    p.pane.radialSwitch()->click();
    EXPECT_EQ(p.h.defaults.value(ShortcutsPane::radialMenuEnabledKey), QVariant(false));
    p.pane.radialSwitch()->click();
    // Switching back on stores true; it does not remove the key.
    EXPECT_EQ(p.h.defaults.value(ShortcutsPane::radialMenuEnabledKey), QVariant(true));
}

TEST(ShortcutsPaneTest, RadialSwitchShowsWhatTheWheelReadsFromTheStoredValue) {
    // The INI file gives back a Boolean as text; anything but false is on.
    const std::pair<QVariant, bool> cases[] = {
        {QVariant(false), false},
        {QVariant(QStringLiteral("false")), false},
        {QVariant(true), true},
        {QVariant(QStringLiteral("true")), true},
        {QVariant(QStringLiteral("0")), true},
        {QVariant(0), true},
    };
    for (const auto& [stored, on] : cases) {
        SCOPED_TRACE(stored.toString().toStdString());
        UiHarness h;
        // Stored before the pane exists, because this test is about what the switch shows when it
        // is built. The Pane fixture builds its pane at once, so it cannot be used here.
        h.defaults.setValue(ShortcutsPane::radialMenuEnabledKey, stored);
        ShortcutRecordingCoordinator coordinator;
        ShortcutsPane pane{h.settings, coordinator, &h.notifier, h.defaults, h.dialogs};
        EXPECT_EQ(pane.radialSwitch()->isChecked(), on);
    }
}

// While a screen reader runs (it listens on Ctrl+Alt) a note says so between
// the last category and "Restore Defaults"; it is read again whenever the
// pane comes on screen, and never shows without a screen reader.
TEST(ShortcutsPaneTest, TheScreenReaderNoteFollowsTheScreenReaderWhenThePaneIsShown) {
    UiHarness h;
    ShortcutRecordingCoordinator coordinator;
    // The pane's last argument captures this by reference, so the test can start and stop the
    // screen reader by changing the variable. It is declared before the pane so that it outlives
    // it.
    bool running = true;
    ShortcutsPane pane{h.settings, coordinator, &h.notifier, h.defaults, h.dialogs, [&] { return running; }};
    pane.resize(700, 900);
    pane.show();
    // The layout has to be done before positions are compared below.
    QCoreApplication::processEvents();
    QWidget* section = pane.screenReaderSection();
    auto* note = pane.findChild<QLabel*>("screenReaderNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(),
              "A screen reader uses Ctrl+Alt. Consider choosing different combinations for these shortcuts.");
    EXPECT_TRUE(section->isVisibleTo(&pane));
    // Below the last category's rows, above the restore section.
    QWidget* lastRow = pane.recorder(HotkeyAction::commandLauncher);
    // Every position is mapped to the pane, since widgets in different sections have coordinates
    // of their own. The row's height is added to get its lower edge.
    const int sectionTop = section->mapTo(&pane, QPoint(0, 0)).y();
    EXPECT_GT(sectionTop, lastRow->mapTo(&pane, QPoint(0, lastRow->height())).y());
    EXPECT_LT(sectionTop + section->height(), pane.restoreSection()->mapTo(&pane, QPoint(0, 0)).y());

    // The note starts out shown, so each round is a real change. Ending on false matters as well:
    // the position taken after the loop needs the note hidden.
    for (const bool now : {false, true, false}) {
        // Changed before hide() and show(), since coming on screen is what makes the pane ask
        // again.
        running = now;
        pane.hide();
        pane.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(section->isVisibleTo(&pane), now);
    }
    const int restoreTop = pane.restoreSection()->mapTo(&pane, QPoint(0, 0)).y();
    // Built without the last argument and given the same size, so its restore section has to sit
    // exactly as high as that of the pane whose note is hidden.
    ShortcutsPane without{h.settings, coordinator, &h.notifier, h.defaults, h.dialogs};
    without.resize(700, 900);
    without.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(without.screenReaderSection()->isVisibleTo(&without));
    EXPECT_EQ(without.restoreSection()->mapTo(&without, QPoint(0, 0)).y(), restoreTop)
        << "a hidden note leaves no gap";
}

TEST(ShortcutsPaneTest, RestoreDefaultsAsksFirst) {
    for (const bool restore : {false, true}) {
        SCOPED_TRACE(restore);
        Pane p;
        AppSettings s = p.h.settings.settings();
        // Two kinds of change, one combination removed and one replaced, so restoring has to fill
        // in the first and overwrite the second.
        s.setCombo(std::nullopt, HotkeyAction::snip);
        s.setCombo(KeyCombo(2, kCtrlAlt), HotkeyAction::notes);
        p.h.settings.setSettings(s);
        p.h.alerts.responses = {restore ? Alert::kFirstButton : Alert::kSecondButton};
        // Found by object name; if the button were renamed, findChild would return null here.
        p.pane.findChild<QPushButton*>("restoreDefaults")->click();
        ASSERT_EQ(p.h.alerts.shown.size(), 1u);
        const Alert& a = p.h.alerts.shown[0];
        EXPECT_EQ(a.message, "Restore default shortcuts?");
        EXPECT_EQ(a.informativeText, "Every custom shortcut will be replaced with the original combination.");
        EXPECT_EQ(a.buttons, (QStringList{"Restore", "Cancel"}));
        // Counted from 0 in the buttons above, so 1 is "Cancel".
        EXPECT_EQ(a.returnButton(), 1) << "Return keeps the shortcuts";
        const AppSettings now = p.h.settings.settings();
        // Both sides are Booleans: with "Cancel" snip has to differ from its default, because it
        // is still unset, and with "Restore" it has to match.
        EXPECT_EQ(now.combo(HotkeyAction::snip) == AppSettings::defaults().combo(HotkeyAction::snip),
                  restore);
        EXPECT_EQ(now.combo(HotkeyAction::notes) == KeyCombo(2, kCtrlAlt), !restore);
    }
}

}  // namespace
}  // namespace tolva::test
