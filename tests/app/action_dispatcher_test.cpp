/*
 * Checks which calls ActionDispatcher makes on the features, and in which order, for global
 * shortcuts and for choices in the command palette. A Fixture joins a dispatcher to fake features
 * whose calls land in one shared log, next to the shell operations, and a test compares that log
 * with a list of strings. Shortcuts act at once, while some palette choices wait in the fake
 * launcher until runPending plays the return of the focus. Tests that look at several steps with
 * one Fixture clear the log between them.
 */
#include <utility>

#include <gtest/gtest.h>

#include "app/action_dispatcher.h"
#include "fakes/fake_feature_set.h"

namespace tolva {
namespace {

using test::FakeFeatureSet;
using Calls = std::vector<std::string>;

// The fakes are declared before the dispatcher, because its initialiser uses f.set and
// operations(). The operations keep a pointer to the Fixture, so a Fixture must stay where it was
// made and not be copied.
struct Fixture {
    FakeFeatureSet f;
    ActionDispatcher dispatcher{f.set, operations()};

    // Each operation just logs "shell." and its name, so op("showSettings") leaves
    // "shell.showSettings". The list is positional: it has to follow the order of the fields in
    // ShellOperations, or a call would be logged under another operation's name.
    ActionDispatcher::ShellOperations operations() {
        auto op = [this](const char* name) { return [this, name] { f.log.add(std::string("shell.") + name); }; };
        return {op("pinFromClipboard"), op("promptPinFile"), op("promptSaveLastSnipAsPreset"), op("comparePins"),
                op("showSettings"),     op("showOnboarding"), op("showQuickStart"),           op("unlockClickThrough"),
                op("copyDiagnostics")};
    }
};

// What the dispatcher ends before it starts a snip from a shortcut: drawing, a text capture and a
// scrolling capture, in this order.
const Calls kPrepare = {"draw.stop", "ocr.cancel", "scrolling.cancel"};
// Puts the common beginning in front of the calls of one case: prepared({"snip.repeat"}) is
// draw.stop, ocr.cancel, scrolling.cancel, snip.repeat.
Calls prepared(Calls tail) {
    Calls c = kPrepare;
    c.insert(c.end(), tail.begin(), tail.end());
    return c;
}

// Runs with no pin open, nothing drawing and no video window, so the rows show the plain result of
// each shortcut. Text capture has its own list, since it cancels a snip where the snips cancel a
// text capture.
TEST(ActionDispatcherTest, HandleRunsEachActionAfterClosingTheWheel) {
    struct Case {
        HotkeyAction action;
        Calls calls;  // after "radial.cancelAll"
    };
    using A = HotkeyAction;
    const Case cases[] = {
        {A::snip, prepared({"snip.begin(snip)"})},
        {A::livePin, prepared({"snip.begin(live)"})},
        {A::delayedSnip, prepared({"snip.beginDelayed(3)"})},
        {A::scrollingSnip, prepared({"snip.begin(scrolling)"})},
        {A::repeatSnip, prepared({"snip.repeat"})},
        {A::pinClipboard, {"shell.pinFromClipboard"}},
        {A::ocrRegion, {"draw.stop", "scrolling.cancel", "snip.cancel", "ocr.begin"}},
        {A::closePin, {}},  // no pin open: nothing
        {A::closeAllPins, {"floats.closeAll"}},
        {A::toggleClickThrough, {"floats.toggleClickThrough"}},
        {A::toggleAnnotation, {"floats.toggleAnnotation"}},
        {A::openMedia, {"media.toggle"}},
        {A::hideMedia, {"media.toggleVisibility"}},
        {A::screenDraw, {"draw.start"}},
        {A::notes, {"notes.show"}},
        {A::calendar, {"calendar.show"}},
        {A::placementMode, {"draw.stop", "placement.begin(hold)"}},
        {A::commandLauncher, {"launcher.toggle"}},
    };
    // A newly added hotkey action fails here until the table has a row for it.
    ASSERT_EQ(std::size(cases), HotkeyAction::count);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action.rawValue().toStdString());
        // A new Fixture for each row, so neither the log nor the state of a fake carries over to
        // the next action.
        Fixture fx;
        fx.dispatcher.handle(c.action);
        Calls expected = {"radial.cancelAll"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(fx.f.log.calls, expected);
    }
}

// Two pins are open but one request to close is expected: the dispatcher leaves the choice of the
// pin to the floats controller.
TEST(ActionDispatcherTest, ClosePinClosesTheFocusedPin) {
    Fixture fx;
    fx.f.floats->addPin();
    fx.f.floats->addPin();
    fx.dispatcher.handle(HotkeyAction::closePin);
    EXPECT_EQ(fx.f.log.calls, (Calls{"radial.cancelAll", "floats.requestClose"}));
}

// Closing pins must not end a placement that is under way, so no placement.cancel may appear in
// the log and the flag must still be set afterwards.
TEST(ActionDispatcherTest, PinsCloseWhileAPlacementRuns) {
    const std::pair<HotkeyAction, const char*> cases[] = {{HotkeyAction::closePin, "floats.requestClose"},
                                                          {HotkeyAction::closeAllPins, "floats.closeAll"}};
    for (const auto& [action, call] : cases) {
        SCOPED_TRACE(action.rawValue().toStdString());
        Fixture fx;
        fx.f.floats->addPin();
        fx.f.placement->placing = true;
        fx.dispatcher.handle(action);
        EXPECT_EQ(fx.f.log.calls, (Calls{"radial.cancelAll", call}));
        EXPECT_TRUE(fx.f.placement->placing) << "the placement goes on";
    }
}

// The shortcut has several possible targets and acts on one of them. Drawing is asked first, then
// a click-through video, then a video window that has the keyboard, and the focused pin comes
// last. A hidden click-through video still ends the search, though nothing is done to it.
TEST(ActionDispatcherTest, ClickThroughRuleFirstMatchWins) {
    struct Case {
        const char* name;
        std::function<void(FakeFeatureSet&)> setup;
        Calls calls;
    };
    // Each setup sets the fakes' flags directly, without calls that would add to the log, so the
    // expected list holds nothing but the dispatcher's own work.
    const Case cases[] = {
        {"drawing toggles only its own click-through", [](auto& f) { f.draw->active = true; },
         {"draw.clickThrough(on)"}},
        {"click-through video, visible: made clickable",
         [](auto& f) { f.media->window = f.media->visible = f.media->clickThrough = true; },
         {"media.clickThrough(off)"}},
        {"click-through video, hidden: nothing",
         [](auto& f) { f.media->window = f.media->clickThrough = true; }, {}},
        {"key video window: made click-through",
         [](auto& f) { f.media->window = f.media->visible = f.media->key = true; }, {"media.clickThrough(on)"}},
        {"otherwise the focused pin", [](auto&) {}, {"floats.toggleClickThrough"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        c.setup(fx.f);
        fx.dispatcher.handle(HotkeyAction::toggleClickThrough);
        Calls expected = {"radial.cancelAll"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(fx.f.log.calls, expected);
    }
}

// Leaving drawing for the notepad or the calendar must end with the panel on screen, so a toggle
// made while drawing never hides it.
TEST(ActionDispatcherTest, NotesAndCalendarLeavingDrawingAlwaysEndShown) {
    Fixture fx;
    fx.f.draw->active = true;
    // The notepad is already visible, so stopping the drawing is enough and no notes.show is
    // logged. The calendar below starts hidden and needs its show.
    fx.f.notes->visible = true;
    fx.dispatcher.toggleNotes();
    EXPECT_EQ(fx.f.log.calls, (Calls{"draw.stop"}));
    EXPECT_TRUE(fx.f.notes->visible);

    fx.f.log.clear();
    fx.f.draw->active = true;
    fx.dispatcher.toggleCalendar();
    EXPECT_EQ(fx.f.log.calls, (Calls{"draw.stop", "calendar.show"}));

    // Drawing has been stopped by now and both panels are visible, so the same two calls are plain
    // toggles again and hide them.
    fx.f.log.clear();
    fx.dispatcher.toggleNotes();
    fx.dispatcher.toggleCalendar();
    EXPECT_EQ(fx.f.log.calls, (Calls{"notes.hide", "calendar.hide(restore)"}));
}

// The palette has the keyboard focus while it is open. A snip chosen there therefore first logs
// just the dismissal, and its own calls follow when runPending stands for the focus having
// returned to the earlier window.
TEST(ActionDispatcherTest, PaletteRunsDeferredActionsOnlyAfterFocusReturns) {
    Fixture fx;
    fx.dispatcher.performLauncherAction(LauncherAction::hotkey(HotkeyAction::snip));
    EXPECT_EQ(fx.f.log.calls, (Calls{"launcher.dismissAndRestoreFocus"}));
    fx.f.launcher->runPending();
    // The wheel is not cancelled on this path.
    EXPECT_EQ(fx.f.log.calls, (Calls{"launcher.dismissAndRestoreFocus", "draw.stop", "ocr.cancel", "scrolling.cancel",
                                     "snip.begin(snip)"}));

    fx.f.log.clear();
    fx.dispatcher.performLauncherAction(LauncherAction::hotkey(HotkeyAction::ocrRegion));
    fx.f.launcher->runPending();
    EXPECT_EQ(fx.f.log.calls,
              (Calls{"launcher.dismissAndRestoreFocus", "draw.stop", "snip.cancel", "ocr.begin"}))
        << "the palette leaves a scrolling capture running";

    // From the palette the placement starts in click mode, where the shortcut starts it in hold
    // mode: no key is being held down here.
    fx.f.log.clear();
    fx.dispatcher.performLauncherAction(LauncherAction::hotkey(HotkeyAction::placementMode));
    fx.f.launcher->runPending();
    EXPECT_EQ(fx.f.log.calls, (Calls{"launcher.dismissAndRestoreFocus", "draw.stop", "placement.begin(click)"}));
}

// These two act on the pins directly: the palette stays visible and nothing is left waiting for
// the focus to return.
TEST(ActionDispatcherTest, PaletteLeavesItselfOpenForPinActions) {
    for (HotkeyAction a : {HotkeyAction::closeAllPins, HotkeyAction::toggleAnnotation}) {
        Fixture fx;
        fx.f.launcher->visible = true;
        fx.dispatcher.performLauncherAction(LauncherAction::hotkey(a));
        EXPECT_TRUE(fx.f.launcher->visible);
        EXPECT_TRUE(fx.f.launcher->pending.empty());
    }
}

// A palette choice made during a placement ends that placement before anything new is started.
TEST(ActionDispatcherTest, PlacementInProgressEndsFirst) {
    Fixture fx;
    fx.f.placement->placing = true;
    fx.dispatcher.performLauncherAction(LauncherAction::hotkey(HotkeyAction::placementMode));
    fx.f.launcher->runPending();
    EXPECT_EQ(fx.f.log.calls, (Calls{"launcher.dismissAndRestoreFocus", "draw.stop", "placement.cancel"}))
        << "choosing the placement tile again only ends the placement";

    // The first choice cancelled the placement, so the flag is set again for the second one. This
    // time the cancel comes before the palette is dismissed, and the chosen translator still
    // opens.
    fx.f.log.clear();
    fx.f.placement->placing = true;
    fx.dispatcher.performLauncherAction(LauncherAction::app(LauncherAppAction::translator));
    EXPECT_EQ(fx.f.log.calls, (Calls{"placement.cancel", "launcher.dismissForAction", "translator.show"}));
}

// Covers choices that have no shortcut of their own and run without waiting for the focus.
// Unlocking click-through and copying the diagnostics leave the palette open, so their rows have
// no dismissal.
TEST(ActionDispatcherTest, PaletteOnlyActions) {
    using P = LauncherAppAction;
    const std::pair<P, Calls> cases[] = {
        {P::settings, {"launcher.dismissForAction", "shell.showSettings"}},
        {P::welcome, {"launcher.dismissForAction", "shell.showOnboarding"}},
        {P::quickStart, {"launcher.dismissForAction", "shell.showQuickStart"}},
        {P::changeVideoURL, {"launcher.dismissForAction", "media.prompt"}},
        {P::translator, {"launcher.dismissForAction", "translator.show"}},
        {P::pinClipboard, {"launcher.dismissForAction", "shell.pinFromClipboard"}},
        {P::pinFile, {"launcher.dismissForAction", "shell.promptPinFile"}},
        {P::saveLastSnipAsPreset, {"launcher.dismissForAction", "shell.promptSaveLastSnipAsPreset"}},
        {P::comparePins, {"launcher.dismissForAction", "shell.comparePins"}},
        {P::unlockClickThrough, {"shell.unlockClickThrough"}},
        {P::copyDiagnostics, {"shell.copyDiagnostics"}},
    };
    for (const auto& [action, calls] : cases) {
        Fixture fx;
        fx.dispatcher.performLauncherAction(LauncherAction::app(action));
        EXPECT_EQ(fx.f.log.calls, calls) << int(action);
    }
}

// Differs from the shortcut's rule in three places: a locked pin makes all pins interactive, a
// visible video is flipped without having the keyboard, and a hidden video window is passed over
// in favour of the focused pin.
TEST(ActionDispatcherTest, PaletteClickThroughRule) {
    struct Case {
        const char* name;
        std::function<void(FakeFeatureSet&)> setup;
        Calls calls;
    };
    const Case cases[] = {
        {"drawing: after focus returns", [](auto& f) { f.draw->active = true; },
         {"launcher.dismissAndRestoreFocus", "draw.clickThrough(on)"}},
        {"click-through video", [](auto& f) { f.media->window = f.media->visible = f.media->clickThrough = true; },
         {"media.clickThrough(off)"}},
        {"a locked pin unlocks all", [](auto& f) { f.floats->addPin().clickThrough = true; },
         {"floats.makeAllInteractive"}},
        {"visible video flips", [](auto& f) { f.media->window = f.media->visible = true; }, {"media.clickThrough(on)"}},
        {"slid-off video: nothing", [](auto& f) { f.media->window = f.media->slidOff = true; }, {}},
        {"hidden video: the focused pin", [](auto& f) { f.media->window = true; }, {"floats.toggleClickThrough"}},
        {"otherwise the focused pin", [](auto&) {}, {"floats.toggleClickThrough"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        c.setup(fx.f);
        fx.dispatcher.performLauncherAction(LauncherAction::hotkey(HotkeyAction::toggleClickThrough));
        // Needed for the drawing row, which waits for the focus; the rows that act at once have
        // logged their calls before this.
        fx.f.launcher->runPending();
        EXPECT_EQ(fx.f.log.calls, c.calls);
    }
}

// The fakes live outside the inner block, so the launcher still holds the waiting closure when the
// dispatcher is destroyed. Running it must neither touch the dead dispatcher nor start the snip.
TEST(ActionDispatcherTest, DeferredClosureDoesNothingOnceTheDispatcherIsGone) {
    FakeFeatureSet f;
    {
        ActionDispatcher d(f.set, {});
        d.performLauncherAction(LauncherAction::hotkey(HotkeyAction::snip));
    }
    f.launcher->runPending();
    EXPECT_EQ(f.log.calls, (Calls{"launcher.dismissAndRestoreFocus"}));
}

// Every feature pointer is null and the shell operations are empty. Going through all actions on
// both paths without a crash is the main check; the snapshot must then equal a default one.
TEST(ActionDispatcherTest, MissingFeaturesMakeActionsDoNothing) {
    FeatureSet empty;
    ActionDispatcher d(empty, {});
    for (HotkeyAction a : HotkeyAction::allCases()) d.handle(a);
    for (HotkeyAction a : HotkeyAction::allCases()) d.performLauncherAction(LauncherAction::hotkey(a));
    EXPECT_EQ(d.launcherSnapshot(), LauncherActivity{});
}

// Reads the snapshot from pins, video, notepad and calendar together. A video that has slid off
// counts as open and hidden at once, and one annotating pin out of two is enough for isAnnotating.
TEST(ActionDispatcherTest, SnapshotMirrorsTheComponents) {
    Fixture fx;
    fx.f.floats->addPin().annotating = true;
    fx.f.floats->addPin();
    fx.f.media->window = fx.f.media->slidOff = true;
    fx.f.notes->visible = true;
    const LauncherActivity s = fx.dispatcher.launcherSnapshot();
    EXPECT_EQ(s.pinCount, 2);
    EXPECT_TRUE(s.isAnnotating);
    EXPECT_TRUE(s.isMediaOpen);
    EXPECT_TRUE(s.isMediaHidden);
    EXPECT_FALSE(s.isClickThrough);
    EXPECT_TRUE(s.isNotesOpen);
    EXPECT_FALSE(s.isCalendarOpen);
    // The snapshot is a value and does not follow later changes, so a new one is taken.
    // Click-through drawing alone is enough to set the flag.
    fx.f.draw->clickThrough = true;
    EXPECT_TRUE(fx.dispatcher.launcherSnapshot().isClickThrough);
}

}  // namespace
}  // namespace tolva
