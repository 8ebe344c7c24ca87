// The shortcut recorder's rules: one recording at a time, the notices
// strictly alternating and sent before any result, the key rules and their
// warnings.
#include <gtest/gtest.h>
#include <QWidget>

#include "ui/shortcut_recorder_model.h"
#include "ui/shortcut_recording_coordinator.h"
#include "ui_harness.h"

namespace tolva::test {
namespace {

using Press = ShortcutRecorderModel::KeyPress;
// ModifierSet calls the Alt key option and the Super key command, while the texts people read say
// Ctrl+Alt.
constexpr ModifierSet kCtrlAlt = ModifierSet::control | ModifierSet::option;

// Each test builds its own. The model holds a pointer to the harness's notifier, so h has to stay
// declared before it: members are built in order and destroyed in reverse. The window is never
// shown; it is there so that begin() gets a parent that is not null.
struct Recording {
    UiHarness h;
    QWidget window;
    ShortcutRecordingCoordinator coordinator;
    ShortcutRecorderModel model{&h.notifier};
    std::vector<std::optional<KeyCombo>> results;
    // The notices seen when each result arrived.
    std::vector<QStringList> noticesAtResult;

    // Takes the model as an argument so that a second recorder can share the coordinator, the
    // results and the notices with the first. The callback captures this, so a Recording must stay
    // where it was built while a recording runs.
    void begin(ShortcutRecorderModel& m) {
        m.begin(
            &coordinator,
            [this](std::optional<KeyCombo> c) {
                results.push_back(c);
                // A copy taken inside the callback. Read after handle() returned, the list would
                // hold both notices whichever way round the result and the end had come.
                noticesAtResult.push_back(h.notices);
            },
            &window);
    }
};

TEST(ShortcutRecorderModelTest, AcceptedCombinationEndsTheRecordingBeforeTheCallback) {
    Recording r;
    r.begin(r.model);
    EXPECT_TRUE(r.model.isRecording());
    EXPECT_EQ(r.coordinator.activeRecorder(), &r.model);
    EXPECT_TRUE(r.model.handle(Press{1, kCtrlAlt}));  // Ctrl+Alt+S
    // No events are run since handle(), so the callback has to come from inside that call.
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_EQ(r.results[0], KeyCombo(1, kCtrlAlt));
    EXPECT_EQ(r.noticesAtResult[0], (QStringList{"begin", "end"}))
        << "the end is announced before the result";
    EXPECT_FALSE(r.model.isRecording());
    EXPECT_EQ(r.coordinator.activeRecorder(), nullptr);
    EXPECT_FALSE(r.model.handle(Press{1, kCtrlAlt})) << "an idle recorder takes nothing";
}

TEST(ShortcutRecorderModelTest, KeyRules) {
    struct Case {
        const char* name;
        Press press;
        // Kept apart from result because Escape ends the recording without calling back.
        bool ends;
        // Two layers: an empty outer one means the callback never ran, a filled outer one with
        // nothing inside means it ran with "no combination", which is how Delete clears.
        std::optional<std::optional<KeyCombo>> result;  // none: no callback
        std::optional<QString> warning;
    };
    // Forward Delete and Escape are pressed with Ctrl+Alt on purpose. An ordinary key with those
    // modifiers would be recorded, so these rows show that clearing and cancelling come before the
    // combination rule.
    const Case cases[] = {
        {"plain key", Press{1, {}}, false, std::nullopt,
         QString(ShortcutRecorderModel::needsModifierWarning)},
        {"shift only", Press{1, ModifierSet::shift}, false, std::nullopt,
         QString(ShortcutRecorderModel::needsModifierWarning)},
        {"a modifier key alone", Press{59, ModifierSet::control}, false, std::nullopt, std::nullopt},
        {"Super with Shift", Press{49, ModifierSet::command | ModifierSet::shift}, true,
         std::optional<KeyCombo>(KeyCombo(49, ModifierSet::command | ModifierSet::shift)), std::nullopt},
        {"Delete clears", Press{51, {}}, true, std::optional<KeyCombo>(), std::nullopt},
        {"Forward Delete clears", Press{117, kCtrlAlt}, true, std::optional<KeyCombo>(), std::nullopt},
        {"Escape cancels", Press{53, kCtrlAlt}, true, std::nullopt, std::nullopt},
        {"Fn with a key", Press{1, kCtrlAlt, true}, false, std::nullopt,
         QString(ShortcutRecorderModel::fnWithKeyWarning)},
        {"unknown key", Press{std::nullopt, kCtrlAlt}, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each row, so no warning or notice is carried over from the row
        // before.
        Recording r;
        r.begin(r.model);
        EXPECT_TRUE(r.model.handle(c.press)) << "every press in the window is consumed";
        EXPECT_EQ(r.model.isRecording(), !c.ends);
        if (c.result) {
            ASSERT_EQ(r.results.size(), 1u);
            // Takes off the outer layer only; for the Delete rows this compares with an empty
            // combination.
            EXPECT_EQ(r.results[0], *c.result);
        } else {
            EXPECT_TRUE(r.results.empty());
        }
        EXPECT_EQ(r.model.warning(), c.ends ? std::nullopt : c.warning);
        EXPECT_EQ(r.h.notices, c.ends ? QStringList({"begin", "end"}) : QStringList({"begin"}));
    }
}

TEST(ShortcutRecorderModelTest, FnAloneIsRecordedAndFnAfterAKeyIsRefused) {
    Recording r;
    r.begin(r.model);
    r.model.handleFlags(true);
    EXPECT_EQ(r.model.warning(), QString(ShortcutRecorderModel::releaseFnWarning));
    // A key pressed while Fn is held spoils that Fn press: letting go then brings a warning
    // instead of a result, and the recording goes on.
    r.model.handle(Press{1, kCtrlAlt, true});
    r.model.handleFlags(false);
    EXPECT_EQ(r.model.warning(), QString(ShortcutRecorderModel::fnAfterKeyWarning));
    EXPECT_TRUE(r.model.isRecording());
    // Down and up again with no key between. This one is recorded, so the refusal must not outlast
    // the Fn press it belongs to.
    r.model.handleFlags(true);
    r.model.handleFlags(false);
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_TRUE(r.results[0]->isFunctionKeyAlone());
}

TEST(ShortcutRecorderModelTest, SecondRecorderEndsTheFirstAndNoticesAlternate) {
    Recording r;
    // Declared after r, so it is destroyed first, while the notifier it points to still exists.
    ShortcutRecorderModel second(&r.h.notifier);
    r.begin(r.model);
    // The shared coordinator ends the first recording before the second is announced, which gives
    // begin, end, begin instead of two begins in a row.
    r.begin(second);
    EXPECT_FALSE(r.model.isRecording());
    EXPECT_TRUE(second.isRecording());
    EXPECT_EQ(r.coordinator.activeRecorder(), &second);
    EXPECT_TRUE(r.results.empty()) << "the first recording reports nothing";
    EXPECT_EQ(r.h.notices, (QStringList{"begin", "end", "begin"}));
    r.coordinator.finishActiveRecording();
    EXPECT_FALSE(second.isRecording());
    EXPECT_EQ(r.h.notices, (QStringList{"begin", "end", "begin", "end"}));
    // Nothing is recording by now. Both ways of finishing, through the coordinator and on the
    // model itself, have to leave the four notices as they are.
    r.coordinator.finishActiveRecording();
    second.finish();
    EXPECT_EQ(r.h.notices.size(), 4) << "finishing an idle recorder announces nothing";
}

TEST(ShortcutRecorderModelTest, WithoutAWindowNothingStarts) {
    Recording r;
    // Called directly because the helper always passes a window.
    r.model.begin(
        &r.coordinator, [](std::optional<KeyCombo>) {}, nullptr);
    EXPECT_FALSE(r.model.isRecording());
    EXPECT_EQ(r.model.warning(), QString(ShortcutRecorderModel::noWindowWarning));
    EXPECT_TRUE(r.h.notices.isEmpty());
    r.begin(r.model);
    EXPECT_EQ(r.model.warning(), std::nullopt) << "the next start clears the warning";
}

}  // namespace
}  // namespace tolva::test
