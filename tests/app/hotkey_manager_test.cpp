/*
 * Drives HotkeyManager through fakes for the global hot keys, the Fn key and the clock, and checks
 * which actions it reports, which bindings it refuses and what it logs. Ordinary presses and
 * recorder notices take effect when posted events are sent, so the tests call nextTurn() after
 * them; a held Fn key is timed by the fake scheduler, so the tests advance its clock instead.
 * Registering replaces the earlier bindings, and several tests follow ids, failures and the Fn
 * watch across such calls. The last test plays timed Fn scenarios from a table.
 */
#include <memory>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QStringList>

#include "app/hotkey_manager.h"
#include "platform/fake/fake_fn_key_source.h"
#include "platform/fake/fake_global_hotkeys.h"
#include "platform/fake/fake_scheduler.h"
#include "support/shortcut_recorder_notifier.h"

namespace tolva {
namespace {

using A = HotkeyAction;

// Collects the error lines of the "hotkeys" log category while alive.
class HotkeyLog {
public:
    // The list is shared by all instances, so it is emptied here; otherwise lines from an earlier
    // test or loop pass would be counted again.
    HotkeyLog() {
        lines().clear();
        previous_ = qInstallMessageHandler(&HotkeyLog::handler);
    }
    // Puts the earlier handler back. Instances must therefore end in the reverse order of their
    // creation, which scoped locals do.
    ~HotkeyLog() { qInstallMessageHandler(previous_); }
    // Static because Qt takes a plain function pointer as handler, which has no instance to store
    // lines in.
    static QStringList& lines() {
        static QStringList l;
        return l;
    }

private:
    // Messages of other levels or categories are dropped, not passed to the previous handler, so
    // they do not appear while an instance is alive.
    static void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
        if (type == QtCriticalMsg &&
            QLatin1String(ctx.category) == QLatin1String("com.brellin.tarnwick.hotkeys"))
            lines().append(msg);
    }
    QtMessageHandler previous_;
};

// Takes the raw key code and modifier bits. The expected log lines show how they read: combo(1, 3)
// is Ctrl+Alt+S and combo(45, 16) is Fn+N.
KeyCombo combo(std::uint32_t key, std::uint32_t mods) { return KeyCombo(key, ModifierSet(mods)); }
// Fn is both the key and the modifier here, which is what separates it from Fn held with another
// key.
const KeyCombo kFnAlone = combo(63, 16);

HotkeyManager::Bindings defaults() {
    HotkeyManager::Bindings b;
    for (const auto& [action, c] : HotkeyAction::defaultCombos()) b.emplace(action, c);
    return b;
}

// The fakes are declared before the manager so that they outlive it: its destructor still removes
// the handler and stops the Fn source.
class HotkeyManagerTest : public ::testing::Test {
protected:
    HotkeyManagerTest() {
        manager = std::make_unique<HotkeyManager>(hotkeys, fnKeys, scheduler, &recorder);
        manager->onAction = [this](HotkeyAction a) { fired.push_back(a); };
    }
    // Delivers what has been posted to the event loop so far, without running a loop or waiting.
    void nextTurn() { QCoreApplication::sendPostedEvents(); }
    // Moves the fake clock to an absolute time.
    void advanceTo(double t) { scheduler.advance(t - scheduler.now()); }

    FakeGlobalHotkeys hotkeys;
    FakeFnKeySource fnKeys;
    FakeScheduler scheduler;
    ShortcutRecorderNotifier recorder;
    std::unique_ptr<HotkeyManager> manager;
    std::vector<HotkeyAction> fired;
};

TEST_F(HotkeyManagerTest, RegistersEveryDefaultWithIdsInRawValueOrder) {
    HotkeyLog log;
    ASSERT_TRUE(hotkeys.installed);
    manager->registerBindings(defaults());

    EXPECT_TRUE(manager->failedActions().empty());
    EXPECT_EQ(hotkeys.registered.size(), 18u);
    EXPECT_EQ(hotkeys.registerCalls, 1);  // one batch, checked together
    // Ids are handed out in the order of the actions' raw values, starting at 1, whatever order
    // the bindings were listed in. With 18 defaults the next free id is 19.
    const A rawOrder[] = {A::calendar,         A::closeAllPins,      A::closePin,      A::commandLauncher,
                          A::delayedSnip,      A::hideMedia,         A::livePin,       A::notes,
                          A::ocrRegion,        A::openMedia,         A::pinClipboard,  A::placementMode,
                          A::repeatSnip,       A::screenDraw,        A::scrollingSnip, A::snip,
                          A::toggleAnnotation, A::toggleClickThrough};
    for (std::uint32_t i = 0; i < std::size(rawOrder); ++i) {
        EXPECT_EQ(manager->idFor(rawOrder[i]), i + 1) << rawOrder[i].rawValue().toStdString();
    }
    EXPECT_EQ(manager->nextId(), 19u);
    // None of the defaults is Fn by itself, so no action is tied to that key.
    EXPECT_FALSE(manager->fnAction());
    EXPECT_TRUE(log.lines().isEmpty());

    // A press reaches onAction on the next turn of the event loop, not during the event.
    ASSERT_TRUE(hotkeys.press(combo(1, 3)));
    EXPECT_TRUE(fired.empty());
    nextTurn();
    EXPECT_EQ(fired, std::vector<HotkeyAction>{A::snip});
    // Two presses wait in the same turn; they must arrive in the order they were made.
    ASSERT_TRUE(hotkeys.press(combo(1, 7)));
    ASSERT_TRUE(hotkeys.press(combo(37, 3)));
    nextTurn();
    EXPECT_EQ(fired, (std::vector<HotkeyAction>{A::snip, A::livePin, A::commandLauncher}));
}

TEST_F(HotkeyManagerTest, EachKindOfFailureIsReportedAndNeverStopsTheOthers) {
    HotkeyLog log;
    hotkeys.taken.insert(combo(1, 3));  // held by another program
    manager->registerBindings({
        {A::snip, combo(1, 3)},         // refused by the window system
        {A::closePin, combo(13, 4)},    // shift alone: not a global shortcut
        {A::repeatSnip, combo(15, 0)},  // no modifier
        {A::notes, combo(45, 16)},      // Fn with a letter
        {A::calendar, kFnAlone},        // first Fn-alone binding keeps Fn
        {A::hideMedia, kFnAlone},       // second one fails silently
        {A::livePin, combo(1, 7)},
        {A::openMedia, combo(9, 8)},  // command alone is fine
    });

    // Sorted by raw value, not by the order in the map above or by the kind of failure.
    EXPECT_EQ(manager->failedActions(),
              (std::vector<HotkeyAction>{A::closePin, A::hideMedia, A::notes, A::repeatSnip, A::snip}));
    // Five actions fail but two lines are logged: a missing or insufficient modifier and a second
    // Fn-alone binding are reported through failedActions() without a message.
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("Fn shortcuts must use Fn by itself; refusing Fn+N"),
                                        QStringLiteral("Could not register Ctrl+Alt+S for snip (status 10)")}));
    // calendar comes before hideMedia in raw value order, so it is the one that gets the key.
    EXPECT_EQ(manager->fnAction(), A::calendar);
    EXPECT_TRUE(fnKeys.isRunning());
    // livePin took id 1, openMedia 2, snip 3 (used up by the refusal).
    EXPECT_EQ(manager->idFor(A::livePin), 1u);
    EXPECT_EQ(manager->idFor(A::openMedia), 2u);
    // The refused action has no id to look up, although the number tried for it is not given out
    // again.
    EXPECT_FALSE(manager->idFor(A::snip));
    EXPECT_EQ(manager->nextId(), 4u);
    EXPECT_TRUE(hotkeys.press(combo(9, 8)));
    nextTurn();
    EXPECT_EQ(fired, std::vector<HotkeyAction>{A::openMedia});
}

TEST_F(HotkeyManagerTest, FnAloneFailsLastWhenItCannotBeWatched) {
    const struct {
        const char* name;
        IFnKeySource::Availability availability;
        const char* log;
    } cases[] = {
        {"needs permission", IFnKeySource::Availability::needsPermission,
         "The Fn shortcut needs Accessibility permission; it could not be registered."},
        {"not on this window system", IFnKeySource::Availability::unsupported,
         "Could not register Fn for calendar (status -3)"},
    };
    // Both cases run on the same manager, so the second starts with Fn already bound and watched
    // by the first. The registration below must undo that as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HotkeyLog log;
        fnKeys.setAvailability(c.availability);
        // snip pairs Fn with another key and is logged; closePin has shift alone and fails
        // silently. Together with the Fn failure this gives the two log lines expected below.
        manager->registerBindings(
            {{A::calendar, kFnAlone}, {A::snip, combo(1, 16 | 1)}, {A::closePin, combo(1, 4)}});
        // The Fn failure comes after the failures of the loop, whatever its raw value.
        EXPECT_EQ(manager->failedActions(), (std::vector<HotkeyAction>{A::closePin, A::snip, A::calendar}));
        EXPECT_FALSE(manager->fnAction());
        EXPECT_FALSE(fnKeys.isRunning());
        ASSERT_EQ(log.lines().size(), 2);
        EXPECT_EQ(log.lines().last(), QString::fromUtf8(c.log));

        // Once the key can be watched, registering again makes it work.
        fnKeys.setAvailability(IFnKeySource::Availability::available);
        manager->registerBindings({{A::calendar, kFnAlone}});
        EXPECT_TRUE(manager->failedActions().empty());
        EXPECT_EQ(manager->fnAction(), A::calendar);
        EXPECT_TRUE(fnKeys.isRunning());
    }
}

TEST_F(HotkeyManagerTest, RegisteringAgainReplacesEverythingAndIgnoresQueuedOldIds) {
    manager->registerBindings({{A::snip, combo(1, 3)}, {A::calendar, kFnAlone}});
    const auto oldId = manager->idFor(A::snip);
    // Stops the test if there is no id, because the optional is dereferenced next.
    ASSERT_EQ(oldId, 1u);
    hotkeys.deliver(*oldId);  // queued, not yet handled

    manager->registerBindings({{A::snip, combo(1, 3)}});
    const auto newId = manager->idFor(A::snip);
    // Reusing id 1 would let the event still queued for the old registration trigger the new
    // binding. With id 2 in force, the late delivery of id 1 matches nothing and is dropped.
    EXPECT_EQ(newId, 2u);  // the ids keep counting
    EXPECT_EQ(hotkeys.registered.size(), 1u);
    EXPECT_FALSE(manager->fnAction());
    EXPECT_FALSE(fnKeys.isRunning());
    nextTurn();
    EXPECT_TRUE(fired.empty());

    hotkeys.press(combo(1, 3));
    nextTurn();
    EXPECT_EQ(fired, std::vector<HotkeyAction>{A::snip});

    // An empty map leaves nothing.
    manager->registerBindings({});
    EXPECT_TRUE(hotkeys.registered.empty());
    EXPECT_TRUE(manager->failedActions().empty());
    EXPECT_FALSE(manager->idFor(A::snip));
    // An empty map takes no ids, and clearing the bindings does not reset the counter, so it stays
    // at 3.
    EXPECT_EQ(manager->nextId(), 3u);
}

TEST_F(HotkeyManagerTest, FailingToInstallTheHandlerIsLogged) {
    HotkeyLog log;
    // A separate fake is needed because installation happens in the manager's constructor, and the
    // fixture's manager has already installed its handler on the shared one.
    FakeGlobalHotkeys broken;
    broken.installStatus = HotkeyStatus::noDisplay;
    // The null last argument shows that a manager can be built without a recorder notifier.
    HotkeyManager m(broken, fnKeys, scheduler, nullptr);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Failed to install hotkey event handler (status -4)")});
    m.registerBindings({{A::snip, combo(1, 3)}});
    // The failed installation is reported by the log line alone; the bindings registered
    // afterwards are not listed as failed.
    EXPECT_TRUE(m.failedActions().empty());
}

TEST_F(HotkeyManagerTest, InvalidateAndDestructionLeaveNothingBehind) {
    manager->registerBindings({{A::snip, combo(1, 3)}, {A::calendar, kFnAlone}});
    hotkeys.press(combo(1, 3));  // queued press
    // Comes while the press is still queued, so invalidate() has to drop pending presses as well
    // as remove the registrations.
    manager->invalidate();
    EXPECT_TRUE(hotkeys.registered.empty());
    EXPECT_FALSE(hotkeys.installed);
    EXPECT_FALSE(fnKeys.isRunning());
    // A notice sent after invalidate() must no longer reach the manager, even once the event loop
    // has turned.
    recorder.postDidBegin();
    nextTurn();
    EXPECT_FALSE(manager->isRecordingShortcut());
    EXPECT_TRUE(fired.empty());

    // Destroyed without invalidate: watchers, pending work and the handler go with it.
    auto other = std::make_unique<HotkeyManager>(hotkeys, fnKeys, scheduler, &recorder);
    other->onAction = [this](HotkeyAction a) { fired.push_back(a); };
    other->registerBindings({{A::snip, combo(1, 3)}, {A::calendar, kFnAlone}});
    hotkeys.press(combo(1, 3));
    // Starts a hold, so at destruction there is both a queued press and a timer waiting on the
    // scheduler.
    fnKeys.fnDown();
    other.reset();
    EXPECT_FALSE(hotkeys.installed);
    EXPECT_FALSE(fnKeys.isRunning());
    // The hold's timer must be cancelled, not just ignored, since it would otherwise run against a
    // destroyed manager.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    nextTurn();
    // Runs well past the 0.24 s hold time, so a timer left behind would show up as a fired action.
    scheduler.advance(1);
    EXPECT_TRUE(fired.empty());
}

TEST_F(HotkeyManagerTest, RecorderNoticesTakeEffectOnTheNextTurn) {
    manager->registerBindings({{A::snip, combo(1, 3)}});
    recorder.postDidBegin();
    // The notice has been sent but not yet handled; the state changes when posted events are
    // delivered. The end notice below behaves the same way.
    EXPECT_FALSE(manager->isRecordingShortcut());
    nextTurn();
    EXPECT_TRUE(manager->isRecordingShortcut());

    // Ordinary hot keys keep working while recording.
    hotkeys.press(combo(1, 3));
    nextTurn();
    EXPECT_EQ(fired, std::vector<HotkeyAction>{A::snip});

    recorder.postDidEnd();
    EXPECT_TRUE(manager->isRecordingShortcut());
    nextTurn();
    EXPECT_FALSE(manager->isRecordingShortcut());
}

// One step of a Fn scenario, at an absolute time of the fake clock.
struct FnStep {
    enum Kind { fnDown, fnUp, otherModifier, keyWithFnFlag, plainKey, beginRecording, endRecording, unbind };
    double at;
    Kind kind;
};

// Step and fire times are seconds from the start of the scenario. An empty fireTimes means that
// the action must not fire.
struct FnCase {
    const char* name;
    std::vector<FnStep> steps;
    std::vector<double> fireTimes;
};

TEST_F(HotkeyManagerTest, FnAloneTiming) {
    using S = FnStep;
    // Fn must be held for 0.24 s, counted from the latest press: down again at 0.15 fires at 0.39.
    // Another key during the hold cancels it, while another modifier does not. A hold that would
    // fire less than 0.3 s after the last dispatch is dropped: pressed at 0.29 it would be due at
    // 0.53, just 0.29 s after 0.24, whereas a press at 0.4 is due at 0.64 and fires. Recording
    // cancels a running hold and keeps new ones from counting until it ends.
    const FnCase cases[] = {
        {"held 0.2 s and released", {{0, S::fnDown}, {0.2, S::fnUp}}, {}},
        {"held 0.3 s fires once at 0.24 s", {{0, S::fnDown}, {0.3, S::fnUp}}, {0.24}},
        {"still held fires once", {{0, S::fnDown}}, {0.24}},
        {"fn with an arrow key", {{0, S::fnDown}, {0.1, S::keyWithFnFlag}, {0.5, S::fnUp}}, {}},
        {"fn with a letter", {{0, S::fnDown}, {0.1, S::plainKey}, {0.5, S::fnUp}}, {}},
        {"fn with shift",
         {{0, S::fnDown}, {0.1, S::otherModifier}, {0.2, S::otherModifier}, {0.5, S::fnUp}},
         {0.24}},
        {"a key with the fn flag alone does nothing", {{0, S::keyWithFnFlag}, {0.1, S::fnDown}}, {0.34}},
        {"release and press again restarts", {{0, S::fnDown}, {0.1, S::fnUp}, {0.15, S::fnDown}}, {0.39}},
        {"second hold within 0.3 s of a dispatch is dropped",
         {{0, S::fnDown}, {0.25, S::fnUp}, {0.29, S::fnDown}, {0.6, S::fnUp}},
         {0.24}},
        {"second hold later fires",
         {{0, S::fnDown}, {0.25, S::fnUp}, {0.4, S::fnDown}, {0.8, S::fnUp}},
         {0.24, 0.64}},
        {"recording starts during a hold", {{0, S::fnDown}, {0.1, S::beginRecording}, {0.5, S::fnUp}}, {}},
        {"held while recording",
         {{0, S::beginRecording}, {0.1, S::fnDown}, {0.5, S::fnUp}, {0.6, S::endRecording}, {0.7, S::fnDown}},
         {0.94}},
        {"binding removed during a hold", {{0, S::fnDown}, {0.1, S::unbind}}, {}},
    };
    for (const FnCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each scenario gets its own clock, Fn source and notifier, so the time of the last
        // dispatch or a recording state cannot carry over from the row before.
        FakeScheduler clock;
        FakeFnKeySource keys;
        ShortcutRecorderNotifier notices;
        HotkeyManager m(hotkeys, keys, clock, &notices);
        std::vector<double> fires;
        m.onAction = [&](HotkeyAction a) {
            EXPECT_EQ(a, A::notes);
            // Records the time at which the callback runs. A hold released at 0.3 must still be
            // recorded at 0.24, so the Fn action has to run from the timer and not wait for the
            // next step.
            fires.push_back(clock.now());
        };
        m.registerBindings({{A::notes, kFnAlone}, {A::snip, combo(1, 3)}});
        ASSERT_TRUE(keys.isRunning());
        clock.advance(5);  // far from the start of the clock
        const double t0 = clock.now();
        for (const FnStep& s : c.steps) {
            // Moves by the difference to the step's absolute time, which lets timers due in
            // between run before the step itself takes place.
            clock.advance(t0 + s.at - clock.now());
            switch (s.kind) {
                case S::fnDown:
                    keys.fnDown();
                    break;
                case S::fnUp:
                    keys.fnUp();
                    break;
                case S::otherModifier:
                    // The flag says whether Fn is still down. It stays true here, so this reads as
                    // a change of another modifier and not as the release of Fn.
                    keys.send(FnKeyEvent::Type::flagsChanged, true);
                    break;
                case S::keyWithFnFlag:
                    keys.send(FnKeyEvent::Type::keyDown, true);
                    break;
                case S::plainKey:
                    // Sent without the Fn flag although Fn is held in that scenario; the key press
                    // must cancel the hold all the same.
                    keys.send(FnKeyEvent::Type::keyDown, false);
                    break;
                case S::beginRecording:
                    notices.postDidBegin();
                    break;
                case S::endRecording:
                    notices.postDidEnd();
                    break;
                case S::unbind:
                    // Registers again without the Fn binding, which must also end a hold that is
                    // already being timed.
                    m.registerBindings({{A::snip, combo(1, 3)}});
                    break;
            }
            // Recorder notices are handled on the next turn, so without this a recording step
            // would not take effect before the clock moves on to the following step.
            nextTurn();
        }
        // Gives a hold that is never released time to fire, and shows that it does so once and
        // does not repeat.
        clock.advance(3);
        // Stops here when the counts differ, because the loop below indexes both lists together.
        ASSERT_EQ(fires.size(), c.fireTimes.size());
        // The times are sums of floating-point steps, so they are compared with a tolerance and
        // not for equality.
        for (std::size_t i = 0; i < fires.size(); ++i) EXPECT_NEAR(fires[i] - t0, c.fireTimes[i], 1e-9);
    }
}

}  // namespace
}  // namespace tolva
