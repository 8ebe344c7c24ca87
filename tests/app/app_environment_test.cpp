/*
 * Tests the composition root, AppEnvironment, with fakes in place of the platform and the
 * features: the order of building, starting and shutting down, the decision to quit, recovered
 * annotations, deep links, menus, pinning and the reactions to changed settings. A Harness owns
 * the fakes, stores settings and then builds the environment, which takes its features from a
 * FakeFactory. Tests drive the environment or a callback it has installed, then look at the shared
 * call log, the alerts shown, the toast and the stored values. Time passes through the fake
 * scheduler, while work done on threads is awaited with the Qt event loop.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "app/app_environment.h"
#include "app/hotkey_manager.h"
#include "app/status_bar_controller.h"
#include "app/status_menu_model.h"
#include "capture/log_recorder.h"
#include "core/app_settings.h"
#include "core/display_geometry.h"
#include "core/local_path.h"
#include "fakes/fake_alert_presenter.h"
#include "fakes/fake_feature_set.h"
#include "fakes/fake_updater.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_display_list.h"
#include "platform/fake/fake_fn_key_source.h"
#include "platform/fake/fake_global_hotkeys.h"
#include "platform/fake/fake_key_down_monitor.h"
#include "platform/fake/fake_login_item.h"
#include "platform/fake/fake_permission_probe.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/fake/fake_window_system.h"
#include "support/alert.h"
#include "support/hud.h"
#include "support/permissions_service.h"
#include "support/settings_store.h"
#include "support/update_coordinator.h"
#include "ui/settings_pane_chrome.h"
#include "ui/settings_view.h"
#include "ui/settings_window_controller.h"
#include "ui/toggle_switch.h"

namespace tolva {
namespace {

using Calls = std::vector<std::string>;
using test::CallLog;

// Hands the fakes of one FakeFeatureSet to the composition root, one by one,
// and notes each construction step in the log.
class FakeFactory : public IFeatureFactory {
public:
    // Keeps a reference, so the feature set has to outlive the factory.
    explicit FakeFactory(test::FakeFeatureSet& f) : f_(f) {}
// Defines one factory method whose return type is that of the FeatureSet member it hands over. The
// member is moved out, so a second environment built with the same factory gets an empty pointer
// unless the test fills the member again. Raw pointers such as f.floats still reach the fake, as
// long as the environment that took it lives. The step is logged as "made " and the member's name,
// if a trace is set.
#define TOLVA_TAKE(method, member)                                                                     \
    decltype(FeatureSet::member) method(const ShellServices&) override {                               \
        if (AppEnvironment::constructionTrace()) AppEnvironment::constructionTrace()("made " #member); \
        return std::move(f_.set.member);                                                               \
    }
    TOLVA_TAKE(makeCompare, compare)
    TOLVA_TAKE(makeRadial, radial)
    TOLVA_TAKE(makeScrolling, scrolling)
    TOLVA_TAKE(makeFloats, floats)
    TOLVA_TAKE(makeMedia, media)
    TOLVA_TAKE(makePlacement, placement)
    TOLVA_TAKE(makeDraw, draw)
    TOLVA_TAKE(makeNotes, notes)
    TOLVA_TAKE(makeCalendar, calendar)
    TOLVA_TAKE(makeTranslator, translator)
    TOLVA_TAKE(makeLauncher, launcher)
    TOLVA_TAKE(makeScreenshotWatcher, screenshotWatcher)
    TOLVA_TAKE(makeScreenshotEditor, screenshotEditor)
    TOLVA_TAKE(makeSnip, snip)
    TOLVA_TAKE(makeOcrPreview, ocrPreview)
    TOLVA_TAKE(makeOcrRegion, ocrRegion)
#undef TOLVA_TAKE
    // The real settings window, over the shell's own services.
    std::unique_ptr<ISettingsWindowController> makeSettingsWindow(const ShellServices& s) override {
        // Most tests run without a settings window; the ones that press its controls ask for it
        // through the Harness.
        if (!realSettingsWindow) return nullptr;
        return std::make_unique<SettingsWindowController>(
            SettingsWindowServices{s.settings, s.permissions, s.dialogs, s.focus, s.windowSystem, s.defaults,
                                   &s.recorderNotifier, s.built.notes.get()});
    }
    // Read while the environment is being built, so it has to be set before that.
    bool realSettingsWindow = false;

private:
    test::FakeFeatureSet& f_;
};

// The order of the members matters. The fakes come first because the platform is initialised from
// them, and the environment comes last, so it is destroyed before anything it uses. Several
// lambdas capture the Harness itself, which therefore must not be copied or moved.
struct Harness {
    FakeScheduler scheduler;
    FakeDefaultsStore defaults;
    FakeWindowSystem windowSystem;
    FakePermissionProbe probe;
    FakeAlertPresenter alerts;
    FakeGlobalHotkeys globalHotkeys;
    FakeFnKeySource fnKeys;
    // Runs on the fake scheduler, so the time a toast stays up passes when a test advances that
    // scheduler.
    HUD hud{scheduler, [] { return false; }, [] { return QPoint(10, 10); }};
    // Counts the requests to end the program. Nothing really ends, so a test calls shouldTerminate
    // itself to play the next step.
    int terminationRequests = 0;
    FakeClipboard clipboard;
    FakeKeyDownMonitor keyDownMonitor;
    FakeLoginItem loginItem;
    FakeDisplayList displays;
    // Belongs to the environment; this pointer is for looking at it. It is null until the updater
    // has been made and is valid as long as that environment lives.
    FakeUpdater* updater = nullptr;
    // The platform asks through a lambda, so a test can change this after the environment has been
    // built.
    bool installed = false;
    QPointF pointer{10, 10};
    std::vector<QUrl> openedUrls;
    // Holds the callback of an opened file chooser until the test calls it with the chosen files.
    std::function<void(const QList<QUrl>&)> fileChooser;
    // Filled by position, so the entries must keep the order of AppPlatform's fields.
    AppPlatform platform{
        scheduler,
        defaults,
        windowSystem,
        probe,
        alerts,
        globalHotkeys,
        fnKeys,
        hud,
        [this] { ++terminationRequests; },
        [this] { return installed; },
        QStringLiteral("/usr/bin/tarnwick"),
        clipboard,
        keyDownMonitor,
        loginItem,
        displays,
        [this](IDefaultsStore&, Dialogs&) -> std::unique_ptr<IUpdater> {
            // The plain pointer is taken before ownership passes to the caller.
            auto u = std::make_unique<FakeUpdater>();
            updater = u.get();
            return u;
        },
        [this] { return pointer; },
        [this](const QUrl& url) {
            // Answering true tells the caller that the link was taken.
            openedUrls.push_back(url);
            return true;
        },
        [this](std::function<void(const QList<QUrl>&)> done) { fileChooser = std::move(done); },
        {}};
    test::FakeFeatureSet f;
    FakeFactory factory{f};
    std::unique_ptr<AppEnvironment> env;

    // Settings go into the defaults before the environment is built, because it reads them while
    // it is being constructed. By default onboarding is done and both permissions are granted, so
    // a test starts without the alerts of a first run.
    explicit Harness(bool onboardingDone = true, bool settingsWindow = false) {
        factory.realSettingsWindow = settingsWindow;
        probe.screenRecording = probe.accessibility = true;
        AppSettings s = AppSettings::defaults();
        s.hasCompletedOnboarding = onboardingDone;
        // Stored in the form the settings store itself reads, JSON bytes under its own key.
        defaults.setValue(SettingsStore::settingsKey, QByteArray::fromStdString(s.toJson()->dump()));
        env = std::make_unique<AppEnvironment>(platform, factory);
    }
    // An alert's message is its title here; the longer explanation is in informativeText.
    std::vector<QString> alertTitles() const {
        std::vector<QString> t;
        for (const Alert& a : alerts.shown) t.push_back(a.message);
        return t;
    }
};

// Fixes the order in which the parts are made, since later ones use earlier ones, and checks that
// building alone has no visible effect: no tray icon, no registered shortcut, no alert.
TEST(AppEnvironmentTest, BuildsInTheFixedOrderAndShowsNothing) {
    std::vector<std::string> steps;
    // The trace is shared by the whole process, so it is set just around the construction of the
    // Harness.
    AppEnvironment::constructionTrace() = [&](const char* s) { steps.push_back(s); };
    Harness h;
    // Cleared at once, because the lambda refers to the local list and would outlive it into other
    // tests.
    AppEnvironment::constructionTrace() = nullptr;
    // Each feature is made right after the step that names it.
    EXPECT_EQ(steps, (Calls{"settings",
                            "clipboardText",
                            "permissions",
                            "compare",
                            "made compare",
                            "radial",
                            "made radial",
                            "ocr",
                            "capture",
                            "scrolling",
                            "made scrolling",
                            "floats",
                            "made floats",
                            "media",
                            "made media",
                            "windowManager",
                            "placement",
                            "made placement",
                            "draw",
                            "made draw",
                            "notes",
                            "made notes",
                            "calendar",
                            "made calendar",
                            "translator",
                            "made translator",
                            "launcher",
                            "made launcher",
                            "hotkeys",
                            "screenshotWatcher",
                            "made screenshotWatcher",
                            "screenshotEditor",
                            "made screenshotEditor",
                            "statusBar",
                            "updateCoordinator",
                            "updater",
                            "updaterPreferences",
                            "snip",
                            "made snip",
                            "ocrPreview",
                            "made ocrPreview",
                            "ocrRegion",
                            "made ocrRegion",
                            "settingsWindow",
                            "onboarding"}));
    EXPECT_EQ(h.env->statusBar().trayIcon(), nullptr) << "no tray icon before start";
    EXPECT_FALSE(h.keyDownMonitor.isRunning()) << "no key monitor before start";
    ASSERT_NE(h.updater, nullptr);
    EXPECT_EQ(h.updater->starts, 0);
    EXPECT_TRUE(h.f.log.calls.empty()) << "construction starts nothing";
    EXPECT_TRUE(h.globalHotkeys.registered.empty());
    EXPECT_TRUE(h.alerts.shown.empty());
}

// The first start connects the pins' delegate, registers a shortcut for each action and starts the
// features in a fixed order. A second start must change nothing.
TEST(AppEnvironmentTest, StartRunsOnceInOrder) {
    Harness h;
    h.env->start();
    EXPECT_TRUE(h.env->hasStarted());
    EXPECT_EQ(h.f.floats->delegate, h.env.get());
    EXPECT_EQ(h.globalHotkeys.registered.size(), HotkeyAction::count);
    EXPECT_EQ(h.f.log.calls, (Calls{"launcher.refresh", "radial.start", "screenshots.start"}));
    h.f.log.clear();
    // Remembered before the second start, so the comparison shows whether the shortcuts were
    // registered again.
    const int registrations = h.globalHotkeys.registerCalls;
    h.env->start();
    EXPECT_TRUE(h.f.log.calls.empty());
    EXPECT_EQ(h.globalHotkeys.registerCalls, registrations);
}

// Shutting down ends running captures first, then closes windows and stops watchers, and flushes
// drawings and notes on the way.
TEST(AppEnvironmentTest, ShutdownStopsAndSavesInOrder) {
    Harness h;
    h.env->start();
    h.f.log.clear();
    // An open video window lets the test see that it is closed.
    h.f.media->window = true;
    bool mediaChanged = false;
    // Replaces the callback the environment had installed, which is why the expected log has no
    // launcher.refresh after the video closes.
    h.env->features().media->onChange = [&] { mediaChanged = true; };
    AppSettings s = h.env->settings().settings();
    s.windowGap = 12;
    h.env->settings().setSettings(s);
    // Without a waiting save, the check after the shutdown would pass without proving anything.
    ASSERT_TRUE(h.env->settings().isSavePending());
    h.env->shutdown();
    EXPECT_EQ(h.f.log.calls, (Calls{"ocr.cancel", "scrolling.cancel", "ocrPreview.dismiss", "editor.close",
                                    "compare.close", "radial.stop", "screenshots.stop", "draw.stop",
                                    "draw.flush", "calendar.hide", "notes.flush", "media.close"}));
    EXPECT_TRUE(mediaChanged);
    EXPECT_FALSE(h.env->settings().isSavePending()) << "the pending save ran at once";
    EXPECT_TRUE(h.globalHotkeys.registered.empty()) << "shortcuts are released";
}

// The display went away: the program ends without a turn of its event loop,
// and what waits to be saved is written as for a signal, even while the
// user's own Quit waits for an answer, without a question or a window.
TEST(AppEnvironmentTest, ALostDisplayWritesWhatWaitsAsASignalWould) {
    // Starts a quit from the menu and leaves it open before the display is lost, so the
    // environment still counts the quit as the user's own when displayLost runs.
    Harness h;
    h.env->start();
    AppSettings s = h.env->settings().settings();
    s.windowGap = 12;
    h.env->settings().setSettings(s);
    auto* floats = static_cast<test::FakeFloats*>(h.env->features().floats.get());
    floats->addPin().unsaved = true;
    h.env->quitFromMenu();
    // Queued in case a question is asked after all: the second button would cancel the quit. No
    // alert may appear, so this answer stays unused.
    h.alerts.responses = {Alert::kSecondButton};
    h.f.log.clear();
    h.alerts.shown.clear();
    h.env->displayLost();
    // Compared with the shutdown above, nothing is stopped, hidden or closed; the pins, the
    // drawing and the notes are just written.
    EXPECT_EQ(h.f.log.calls, (Calls{"floats.saveForUpdate", "draw.flush", "notes.flush"}));
    EXPECT_TRUE(h.alerts.shown.empty());
    EXPECT_FALSE(h.env->settings().isSavePending());
    EXPECT_EQ(floats->pinList[0]->commits, 1) << "text edits are committed first";
}

// Goes through who asked for the end and what becomes of pins with unsaved annotations. A question
// is asked when the setting is on, the user chose Quit and no update is being installed. With the
// setting on, the other ways save without asking.
TEST(AppEnvironmentTest, QuitDecisionWithAnnotatedPins) {
    struct Case {
        const char* name;
        bool confirm;
        bool explicitQuit;
        int answer;
        bool terminates;
        bool asked;
        bool saved;
        bool updating = false;
    };
    // Rows that expect no question still queue an answer. In the update row it is the one that
    // cancels, so a wrongly asked question would show up as a program that does not quit.
    const Case cases[] = {
        {"setting off: quits, nothing saved", false, true, Alert::kFirstButton, true, false, false},
        {"explicit, discard", true, true, Alert::kFirstButton, true, true, false},
        {"explicit, cancel", true, true, Alert::kSecondButton, false, true, false},
        {"logout or signal: saved without asking", true, false, Alert::kFirstButton, true, false, true},
        {"update from the menu: saved without asking", true, true, Alert::kSecondButton, true, false, true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        AppSettings s = h.env->settings().settings();
        s.floating.confirmBeforeDiscardingAnnotations = c.confirm;
        h.env->settings().setSettings(s);
        auto* floats = static_cast<test::FakeFloats*>(h.env->features().floats.get());
        floats->addPin().unsaved = true;
        // Announced before the quit from the menu, so the quit is explicit and part of an update
        // at the same time; the update decides.
        if (c.updating) h.env->updateCoordinator().willInstallUpdate(QStringLiteral("9.9"));
        if (c.explicitQuit) h.env->quitFromMenu();
        // The fake presenter gives this answer as soon as an alert is shown, so shouldTerminate
        // returns a final decision.
        h.alerts.responses = {c.answer};
        EXPECT_EQ(h.env->shouldTerminate(), c.terminates);
        EXPECT_EQ(!h.alerts.shown.empty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(h.alerts.shown[0].message, "Discard annotated pins?");
            // Return cancels; "Quit and Discard" never answers it.
            EXPECT_EQ(h.alerts.shown[0].returnButton(), 1);
            EXPECT_EQ(h.alerts.shown[0].destructiveButton, 0);
        }
        // Counts one entry instead of comparing the whole log, because a save made twice would be
        // wrong as well.
        EXPECT_EQ(std::count(h.f.log.calls.begin(), h.f.log.calls.end(), "floats.saveForUpdate"),
                  c.saved ? 1 : 0);
        EXPECT_EQ(floats->pinList[0]->commits, 1) << "text edits are committed first";
    }
}

// A cancelled quit must not leave its mark behind. If the environment still took the user to be
// asking, the signal that follows would bring up the question again and the pins would depend on
// an answer.
TEST(AppEnvironmentTest, CancelledQuitThenSignalKeepsThePins) {
    Harness h;
    auto* floats = static_cast<test::FakeFloats*>(h.env->features().floats.get());
    floats->addPin().unsaved = true;
    h.env->quitFromMenu();
    // Quitting from the menu merely asks the program to end; the decision falls in shouldTerminate
    // below.
    EXPECT_EQ(h.terminationRequests, 1);
    h.alerts.responses = {Alert::kSecondButton};
    EXPECT_FALSE(h.env->shouldTerminate());
    // The session now ends the program: nobody is there to answer.
    h.alerts.shown.clear();
    // The same call without a new quit from the menu now stands for a signal: it agrees without
    // asking and saves the pin.
    EXPECT_TRUE(h.env->shouldTerminate());
    EXPECT_TRUE(h.alerts.shown.empty());
    EXPECT_EQ(std::count(h.f.log.calls.begin(), h.f.log.calls.end(), "floats.saveForUpdate"), 1);
}

// When a session ends, the program can be told twice, by the session and by a signal. The second
// and third steps must find the pins already saved and not write them again.
TEST(AppEnvironmentTest, LogoutThenTheSessionsSignalSaveOnce) {
    Harness h;
    auto* floats = static_cast<test::FakeFloats*>(h.env->features().floats.get());
    floats->addPin().unsaved = true;
    h.env->sessionWillEnd();
    EXPECT_TRUE(h.env->shouldTerminate());
    EXPECT_TRUE(h.env->shouldTerminate());
    EXPECT_EQ(std::count(h.f.log.calls.begin(), h.f.log.calls.end(), "floats.saveForUpdate"), 1);
    EXPECT_TRUE(h.alerts.shown.empty());
}

// Nothing tells the environment that the logout was called off. It concludes this from still
// running when the grace time is over, takes back the note about recovered pins and is ready to
// save again at the next quit.
TEST(AppEnvironmentTest, ACancelledLogoutAnnouncesNothingAndTheNextQuitSavesAgain) {
    Harness h;
    auto* floats = static_cast<test::FakeFloats*>(h.env->features().floats.get());
    floats->addPin().unsaved = true;
    // The number of pins the fake reports as saved.
    floats->savedForUpdate = 1;
    // Leaves the same two values in the defaults that the next start reads for its toast.
    floats->onSaveForUpdate = [&h] {
        h.defaults.setValue("Tarnwick.recoveredAnnotationsFolder", QStringLiteral("/tmp/recovered"));
        h.defaults.setValue("Tarnwick.recoveredAnnotationsCount", 1);
    };
    h.env->sessionWillEnd();
    // One second before the grace time ends the note must still be there; the further 1.5 seconds
    // go half a second past the end.
    h.scheduler.advance(AppEnvironment::sessionCancelGrace - 1);
    EXPECT_TRUE(h.defaults.value("Tarnwick.recoveredAnnotationsFolder").isValid())
        << "the session may still end";
    h.scheduler.advance(1.5);
    EXPECT_FALSE(h.defaults.value("Tarnwick.recoveredAnnotationsFolder").isValid());
    EXPECT_FALSE(h.defaults.value("Tarnwick.recoveredAnnotationsCount").isValid());

    EXPECT_TRUE(h.env->shouldTerminate());
    // One save came from the announced logout, the second from this quit.
    EXPECT_EQ(std::count(h.f.log.calls.begin(), h.f.log.calls.end(), "floats.saveForUpdate"), 2)
        << "a later quit is a quit of its own";
}

// A signal or the session ending quits the program: the log says so, never
// that an update is being installed.
TEST(AppEnvironmentTest, PinsSavedAtASignalAreLoggedAsSavedBeforeQuitting) {
    // No quit from the menu and no announced session end come first, so shouldTerminate is treated
    // as the answer to a signal.
    Harness h;
    // Made before the decision, because the line to be found is written during it.
    test::LogRecorder log("com.brellin.tarnwick.app");
    auto* floats = static_cast<test::FakeFloats*>(h.env->features().floats.get());
    floats->addPin().unsaved = true;
    floats->savedForUpdate = 1;
    EXPECT_TRUE(h.env->shouldTerminate());
    EXPECT_TRUE(log.contains("Saved 1 annotated pin(s) before quitting"));
    // Goes through all recorded lines, since the wrong wording could stand beside the right one.
    for (const QString& line : log.lines()) EXPECT_FALSE(line.contains("updating")) << line.toStdString();
}

// Relaunching starts a shell helper that gets the program's own path as its last argument, and
// then asks the program to end.
TEST(AppEnvironmentTest, QuitAndReopenStartsTheHelperThenQuits) {
    Harness h;
    h.installed = true;
    std::vector<QStringList> started;
    h.platform.startDetached = [&](const QString& program, const QStringList& arguments, QString*) {
        started.push_back(QStringList{program} + arguments);
        return true;
    };
    // The permissions service keeps what the platform gave when it was built.
    h.env.reset();
    h.env = std::make_unique<AppEnvironment>(h.platform, h.factory);
    // Starting the helper and asking to end happen within this call, so both can be checked
    // straight away.
    h.env->permissions().relaunch();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first(), QStringLiteral("/bin/sh"));
    EXPECT_EQ(started[0].last(), QStringLiteral("/usr/bin/tarnwick"));
    EXPECT_EQ(h.terminationRequests, 1);
    EXPECT_TRUE(h.alerts.shown.empty()) << "no \"Could not reopen Tarnwick\"";
}

// A pin that has been closed no longer holds up a quit, even if its annotations were never saved,
// so the user is not asked.
TEST(AppEnvironmentTest, ClosedPinsDoNotCount) {
    Harness h;
    auto* floats = static_cast<test::FakeFloats*>(h.env->features().floats.get());
    auto& pin = floats->addPin();
    pin.unsaved = pin.closed = true;
    h.env->quitFromMenu();
    EXPECT_TRUE(h.env->shouldTerminate());
    EXPECT_TRUE(h.alerts.shown.empty());
}

// Two shortcuts are taken by another program. They are reported together in one alert, the first
// time it happens in a run and not again.
TEST(AppEnvironmentTest, FailedShortcutsAreReportedOnceAfterOnboarding) {
    Harness h;
    // Set before the start, because that is when the shortcuts are registered. The defaults have a
    // combo for both actions, so they can be dereferenced.
    h.globalHotkeys.taken = {*AppSettings::defaults().combo(HotkeyAction::snip),
                             *AppSettings::defaults().combo(HotkeyAction::notes)};
    h.env->start();
    ASSERT_EQ(h.alerts.shown.size(), 1u);
    EXPECT_EQ(h.alerts.shown[0].message, "Some shortcuts could not be registered");
    // The failed shortcuts stand at the end of the text, one to a line with name and keys.
    // Checking the ending leaves the wording above them free to change.
    EXPECT_TRUE(h.alerts.shown[0].informativeText.endsWith(
        QString::fromUtf8("\n\nFloating Notes — Ctrl+Alt+N\nSnip and Pin — Ctrl+Alt+S")))
        << h.alerts.shown[0].informativeText.toStdString();
    EXPECT_EQ(h.env->settings().failedHotkeyActions(), (std::set<QString>{"notes", "snip"}));
    // Registers again and fails again. The number of alerts must stay at one, while the failed
    // actions remain listed for the diagnostics.
    h.env->registerHotkeys();
    EXPECT_EQ(h.alerts.shown.size(), 1u) << "once per run";
    EXPECT_TRUE(h.env->diagnosticsReport().endsWith("Failed shortcuts: notes, snip"));
}

// During onboarding the user should not meet reports about shortcuts or earlier pins. The note
// about recovered pins stays stored, so a start after onboarding can still announce it.
TEST(AppEnvironmentTest, BeforeOnboardingNeitherReportNorAnnouncement) {
    Harness h(/*onboardingDone=*/false);
    // The folder exists, so the toast cannot be absent for the other reason, a folder that has
    // gone.
    QTemporaryDir folder;
    h.defaults.setValue("Tarnwick.recoveredAnnotationsFolder", folder.path());
    h.defaults.setValue("Tarnwick.recoveredAnnotationsCount", 2);
    h.globalHotkeys.taken = {*AppSettings::defaults().combo(HotkeyAction::snip)};
    h.env->start();
    EXPECT_TRUE(h.alerts.shown.empty());
    EXPECT_FALSE(h.hud.isOnScreen());
    EXPECT_TRUE(h.defaults.value("Tarnwick.recoveredAnnotationsFolder").isValid())
        << "kept for a later start";
}

// An alert's modal loop would hold the next placement's input until it is
// answered: a refused placement says why in a toast.
TEST(AppEnvironmentTest, ARefusedPlacementIsToldInAToastNotAnAlert) {
    Harness h;
    h.env->start();
    h.alerts.shown.clear();
    // Calling an empty std::function throws, so the test stops here if the environment has not
    // installed its handler.
    ASSERT_TRUE(h.f.placement->onError);
    h.f.placement->onError(QStringLiteral("XTerm did not accept the new frame."));
    EXPECT_TRUE(h.alerts.shown.empty());
    EXPECT_TRUE(h.hud.isOnScreen());
    EXPECT_EQ(h.hud.message(), "Could not place the window: XTerm did not accept the new frame.");
}

// Without a tray the program would run invisibly: one toast names the snip
// shortcut and the way to the settings, once per run.
TEST(AppEnvironmentTest, NoTrayIsToldOnceWithTheSnipShortcut) {
    // The host can be absent altogether or present without ever showing the icon. Both leave the
    // user without a way in and must lead to the same toast.
    struct Case {
        const char* name;
        bool trayAvailable;
        bool docks;
        QString toast;
    };
    const QString told = QStringLiteral(
        "Tarnwick is running without a tray icon. Press Ctrl+Alt+S to snip. Start Tarnwick again to open its "
        "settings.");
    const Case cases[] = {
        {"no tray host", false, false, told},
        {"a host that never docks the icon", true, false, told},
        {"docked", true, true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // Replaced before the start, which is when the tray is looked for. Both lambdas refer to
        // the current row, which outlives the Harness of its round.
        h.env->statusBar().isTrayAvailable = [&] { return c.trayAvailable; };
        h.env->statusBar().isOnScreen = [&](const QSystemTrayIcon&) { return c.docks; };
        h.env->start();
        QString first;
        int shown = 0;
        bool wasOn = false;
        // Advances 1200 times by 0.1 seconds, 120 in all. Small steps let the loop see each time
        // the toast appears and goes, where one long advance would show just the end.
        for (int i = 0; i < 1200; ++i) {  // two minutes
            h.scheduler.advance(0.1);
            const bool on = h.hud.isOnScreen();
            // Counts the change from hidden to shown, so a toast that stays up for many steps
            // counts once and one that came back later would count again.
            if (on && !wasOn) {
                ++shown;
                // The first message is kept, because the toast is likely to be gone when the loop
                // ends.
                if (first.isEmpty()) first = h.hud.message();
            }
            wasOn = on;
        }
        // For the docked row the text is empty and no toast may have appeared in the two minutes.
        EXPECT_EQ(first, c.toast);
        EXPECT_EQ(shown, c.toast.isEmpty() ? 0 : 1);
    }
}

// The toast names the whole path and a click on it opens the folder.
TEST(AppEnvironmentTest, RecoveredAnnotationsAreAnnouncedOnce) {
    // One pin and several pins have different wording. If the folder no longer exists nothing is
    // said, but the stored note is removed all the same.
    struct Case {
        int count;
        bool folderExists;
        QString toast;
    };
    QTemporaryDir parent;
    const QString folder = parent.path() + "/2026-12-16 at 07.10.00";
    // Has to exist on disk, because the environment announces a folder only if it is there.
    QDir().mkpath(folder);
    const Case cases[] = {
        {1, true, "Saved your annotated pin to " + folder + " before restarting. Click to open the folder."},
        {3, true, "Saved 3 annotated pins to " + folder + " before restarting. Click to open the folder."},
        {2, false, ""},
    };
    for (const auto& c : cases) {
        Harness h;
        h.defaults.setValue("Tarnwick.recoveredAnnotationsFolder",
                            c.folderExists ? folder : parent.path() + "/gone");
        h.defaults.setValue("Tarnwick.recoveredAnnotationsCount", c.count);
        h.env->start();
        // An absent toast is compared as an empty text, so one check serves all three rows.
        EXPECT_EQ(h.hud.isOnScreen() ? h.hud.message() : QString(), c.toast);
        EXPECT_FALSE(h.defaults.value("Tarnwick.recoveredAnnotationsFolder").isValid());
        EXPECT_FALSE(h.defaults.value("Tarnwick.recoveredAnnotationsCount").isValid());
        // Without a toast there is nothing to click, so the rest is left out for the vanished
        // folder.
        if (!c.folderExists) continue;
        // Clicks the toast's own widget; the link it opens is caught by the Harness and compared
        // with the folder's address.
        QTest::mouseClick(h.hud.panelWidget(), Qt::LeftButton);
        ASSERT_EQ(h.openedUrls.size(), 1u);
        EXPECT_EQ(h.openedUrls[0], QUrl::fromLocalFile(folder));
    }
}

// The next start says how the program ended: a restart (the permissions'
// relaunch), the session's end, or a plain quit (a signal).
TEST(AppEnvironmentTest, TheRecoveryToastSaysHowTheProgramEnded) {
    // Each way of ending is played in one Harness, and a second one then stands for the next
    // start. The reason is stored with the folder and the count, and it decides the middle part of
    // the toast's sentence.
    QTemporaryDir parent;
    const QString folder = parent.path() + "/2026-12-16 at 07.10.00";
    QDir().mkpath(folder);
    enum class End { signal, session, relaunch };
    const struct {
        End end;
        const char* when;
    } cases[] = {{End::signal, "before quitting"},
                 {End::session, "as the session ended"},
                 {End::relaunch, "before restarting"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        Harness h;
        if (c.end == End::relaunch) {
            // The permissions service keeps what the platform gave when it
            // was built.
            h.installed = true;
            // The helper is reported as started, so the relaunch goes on to end the program.
            h.platform.startDetached = [](const QString&, const QStringList&, QString*) { return true; };
            h.env.reset();
            // The first environment took the earlier fake and destroyed it, so a new one is made
            // for the factory to hand over. The raw pointer and the owner are set in the same
            // line, so they name the same object.
            h.f.set.floats.reset(h.f.floats = new test::FakeFloats(h.f.log));
            h.env = std::make_unique<AppEnvironment>(h.platform, h.factory);
        }
        test::FakeFloats* floats = h.f.floats;
        floats->addPin().unsaved = true;
        floats->savedForUpdate = 1;
        // Writes the folder and the count when the pins are saved. The reason is not written here;
        // it has to come from the environment.
        floats->onSaveForUpdate = [&h, &folder] {
            h.defaults.setValue("Tarnwick.recoveredAnnotationsFolder", folder);
            h.defaults.setValue("Tarnwick.recoveredAnnotationsCount", 1);
        };
        switch (c.end) {
            case End::signal:
                EXPECT_TRUE(h.env->shouldTerminate());
                break;
            case End::session:
                h.env->sessionWillEnd();
                EXPECT_TRUE(h.env->shouldTerminate());
                break;
            case End::relaunch:
                // The relaunch does not save by itself in this test; the pins are saved when
                // shouldTerminate is called after it, as in the other two cases.
                h.env->permissions().relaunch();
                EXPECT_TRUE(h.env->shouldTerminate());
                break;
        }

        // The next start finds what this one left.
        Harness next;
        // Each Harness has defaults of its own, so the stored values are carried over by hand. A
        // key that was not written stays absent instead of becoming an empty value.
        for (const char* key : {"Tarnwick.recoveredAnnotationsFolder", "Tarnwick.recoveredAnnotationsCount",
                                "Tarnwick.recoveredAnnotationsReason"})
            if (h.defaults.value(key).isValid()) next.defaults.setValue(key, h.defaults.value(key));
        // If the first run left no folder, the toast below could not appear, and this says so more
        // plainly.
        ASSERT_TRUE(next.defaults.value("Tarnwick.recoveredAnnotationsFolder").isValid());
        next.env->start();
        EXPECT_EQ(next.hud.isOnScreen() ? next.hud.message() : QString(),
                  "Saved your annotated pin to " + folder + " " + c.when + ". Click to open the folder.");
        // The reason is used up together with the toast and must not colour a later announcement.
        EXPECT_FALSE(next.defaults.value("Tarnwick.recoveredAnnotationsReason").isValid());
    }
}

// A pin whose window another program destroyed is saved while the program
// runs: the toast says so at once and the note is consumed, so the next start
// says nothing of it.
TEST(AppEnvironmentTest, APinRecoveredWhileRunningIsAnnouncedAtOnce) {
    QTemporaryDir parent;
    const QString folder = parent.path() + "/2026-12-16 at 07.10.00";
    QDir().mkpath(folder);
    Harness h;
    h.env->start();
    // Checked before it is called below, since an empty std::function would throw.
    ASSERT_TRUE(h.f.floats->annotationsRecovered);
    // The folder and the count are stored first, because the callback takes the folder from there
    // and gets nothing but the number of pins.
    h.defaults.setValue("Tarnwick.recoveredAnnotationsFolder", folder);
    h.defaults.setValue("Tarnwick.recoveredAnnotationsCount", 1);
    h.f.floats->annotationsRecovered(1);
    EXPECT_EQ(h.hud.isOnScreen() ? h.hud.message() : QString(),
              "Saved your annotated pin to " + folder +
                  " as another program closed its window. Click to open the folder.");
    // All three keys have to go, including the reason, or the next start would announce the same
    // pin again.
    for (const char* key : {"Tarnwick.recoveredAnnotationsFolder", "Tarnwick.recoveredAnnotationsCount",
                            "Tarnwick.recoveredAnnotationsReason"})
        EXPECT_FALSE(h.defaults.value(key).isValid()) << key;
}

// A changed accessibility permission makes the environment register its shortcuts again; a refresh
// that finds nothing new must leave them alone.
TEST(AppEnvironmentTest, AccessibilityChangeRegistersShortcutsAgain) {
    Harness h;
    h.env->start();
    const int before = h.globalHotkeys.registerCalls;
    h.env->refreshPermissions();
    EXPECT_EQ(h.globalHotkeys.registerCalls, before);
    h.probe.accessibility = false;
    // The changed permission is noticed when the program becomes active again, without a call to
    // refreshPermissions.
    h.env->applicationDidBecomeActive();
    EXPECT_GT(h.globalHotkeys.registerCalls, before);
    EXPECT_TRUE(h.env->permissionsMissing());
}

// Feeds links straight to the environment, without a start, and compares the calls they cause.
// Scheme and target are matched without regard to case.
TEST(AppEnvironmentTest, DeepLinksReachTheirFeatures) {
    struct Case {
        const char* url;
        std::function<void(test::FakeFeatureSet&)> setup;
        Calls calls;
    };
    // Hiding and showing the video depend on its state: a hide needs a visible window that has not
    // slid off, and a show needs a window at all. A video link opens web addresses after decoding
    // them; other schemes lead to the prompt, and so does a parameter whose name is written in
    // capitals. A link without the two slashes or with another scheme does nothing.
    const Case cases[] = {
        {"tarnwick://actions", {}, {"launcher.show"}},
        {"TARNWICK://Draw", {}, {"draw.start"}},
        {"tarnwick://notes", {}, {"notes.show"}},
        {"tarnwick://calendar", {}, {"calendar.show"}},
        {"tarnwick://translate", {}, {"translator.show"}},
        {"tarnwick://media/toggle", {}, {"media.toggleVisibility"}},
        {"tarnwick://media/hide",
         [](auto& f) { f.media->window = f.media->visible = true; },
         {"media.hideTemporarily"}},
        {"tarnwick://media/hide",
         [](auto& f) { f.media->window = f.media->visible = f.media->slidOff = true; },
         {}},
        {"tarnwick://media/show", {}, {}},
        {"tarnwick://media/show", [](auto& f) { f.media->window = true; }, {"media.reveal"}},
        {"tarnwick://video?url=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3DdQw4w9WgXcQ",
         {},
         {"media.open(https://www.youtube.com/watch?v=dQw4w9WgXcQ)"}},
        {"tarnwick://video?url=javascript%3Aalert(1)", {}, {"media.prompt"}},
        {"tarnwick://video?url=file%3A%2F%2F%2Fetc%2Fpasswd", {}, {"media.prompt"}},
        {"tarnwick://video?URL=https%3A%2F%2Fexample.com", {}, {"media.prompt"}},
        {"tarnwick:draw", {}, {}},
        {"other://notes", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Harness h;
        // Rows without a state have an empty function here, and calling that would throw.
        if (c.setup) c.setup(h.f);
        h.env->handleDeepLink(QString::fromUtf8(c.url));
        EXPECT_EQ(h.f.log.calls, c.calls);
    }
}

// The pin keeps the width of the selection and takes its height from the shape of the image,
// centred on the middle of the selection. A single frame is not counted in the toast.
TEST(AppEnvironmentTest, StitchedScrollingScreenshotIsPinnedWithItsToast) {
    struct Case {
        QSize image;
        int frames;
        Rect expected;
        QString toast;
    };
    // An image of 200 by 800 at width 100 is 800 × 100 / 200 = 400 high. The selection's middle is
    // at 100, so the pin begins at 100 − 200 = −100. For the empty image the height is 1 and it
    // begins at 99.5.
    const Case cases[] = {
        {QSize(200, 800), 1, Rect(0, -100, 100, 400), "Scrolling screenshot ready"},
        {QSize(200, 800), 4, Rect(0, -100, 100, 400), "Scrolling screenshot ready · 4 frames"},
        // No width: the pin keeps the selection's width and is at least 1 high.
        {QSize(0, 0), 2, Rect(0, 99.5, 100, 1), "Scrolling screenshot ready · 2 frames"},
    };
    for (const auto& c : cases) {
        Harness h;
        auto* floats = static_cast<test::FakeFloats*>(h.env->features().floats.get());
        QImage image(c.image, QImage::Format_ARGB32);
        // Calls the handler that the environment has installed on the scrolling capture, as the
        // capture does when its stitched image is ready.
        h.env->features().scrolling->onFinish(image, Rect(0, 0, 100, 200), DisplayGeometry{}, c.frames);
        ASSERT_EQ(floats->presented.size(), 1u);
        EXPECT_EQ(floats->presented[0].selection, c.expected);
        EXPECT_EQ(h.hud.message(), c.toast);
    }
}

// Each changed group of settings has its own reaction, and groups that stayed the same must not be
// applied again.
TEST(AppEnvironmentTest, SettingsReactionTouchesOnlyWhatChanged) {
    Harness h;
    h.env->start();
    h.f.log.clear();
    AppSettings s = h.env->settings().settings();
    s.calendar.backgroundOpacity = 0.5;
    h.env->settings().setSettings(s);
    // The calendar has nothing to apply when its opacity changes, so the log stays empty.
    EXPECT_TRUE(h.f.log.calls.empty());

    s.notes.backgroundOpacity = 0.5;
    s.screenDraw.penWidth = 12;
    s.translate.targetLanguage = "de";
    s.screenshots.persistentThumbnailsEnabled = false;
    // Four groups change in a single write. Each reacts once, in a fixed order, and switching the
    // thumbnails off both stops the watcher and removes the one on screen.
    h.env->settings().setSettings(s);
    EXPECT_EQ(h.f.log.calls,
              (Calls{"notes.applyPreferences", "draw.applyPreferences", "translator.applyDefaults",
                     "screenshots.stop", "screenshots.dismissThumbnail"}));
}

TEST(AppEnvironmentTest, ComparingNeedsTwoPins) {
    Harness h;
    h.env->comparePins();
    ASSERT_EQ(h.alerts.shown.size(), 1u);
    EXPECT_EQ(h.alerts.shown[0].message, "Two pins are needed");
    auto* floats = static_cast<test::FakeFloats*>(h.env->features().floats.get());
    // The comparison goes by the items the floats controller offers; two default ones are enough
    // to get past the check.
    floats->items = {ComparisonItem{}, ComparisonItem{}};
    h.env->comparePins();
    EXPECT_EQ(h.f.log.calls.back(), "compare.show(2)");
}

// The text is put together from the current settings. A shortcut that has been cleared reads "Not
// set" in the middle of its sentence, and the others keep their keys.
TEST(AppEnvironmentTest, QuickStartNamesTheCurrentShortcuts) {
    Harness h;
    AppSettings s = h.env->settings().settings();
    s.setCombo(std::nullopt, HotkeyAction::delayedSnip);
    h.env->settings().setSettings(s);
    const QString text = h.env->quickStartText();
    EXPECT_TRUE(text.startsWith("Snip and pin: Ctrl+Alt+S, then drag a region."));
    EXPECT_TRUE(text.contains(
        "Delayed or scrolling: Not set waits three seconds before showing the snip selection."));
    EXPECT_FALSE(text.contains("Window layouts use Control-Option"));
}

// Looks for short fragments instead of comparing the whole text, so it can be reworded as long as
// its statements about keys, ink and the tray stay right.
TEST(AppEnvironmentTest, QuickStartSaysWhatIsTrueOnLinux) {
    Harness h;
    const QString text = h.env->quickStartText();
    // Ctrl+Alt+Backspace kills the X server where that is enabled; the
    // drawing's clear key is Super+Alt+Backspace, and stopping keeps the ink.
    for (const char* wrong :
         {"Ctrl+Alt+Backspace", "clears the ink", "menu bar", "pinch", "two-finger", "⌘", "⌥"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(wrong))) << wrong;
    for (const char* right :
         {"Super+Alt+Backspace clears all ink", "the ink is kept", "Ctrl and the scroll wheel", "tray menu"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(right))) << right;
}

}  // namespace
}  // namespace tolva

namespace tolva {
namespace {

// The tray icon, the key monitor and the updater are absent or idle after construction. The start
// brings up each of them, and the shutdown must stop the monitor again.
TEST(AppEnvironmentShellTest, StartInstallsTheTrayAndStartsMonitorsInOrder) {
    Harness h;
    h.env->start();
    EXPECT_NE(h.env->statusBar().trayIcon(), nullptr);
    EXPECT_TRUE(h.keyDownMonitor.isRunning()) << "plain-text copy is on by default";
    EXPECT_EQ(h.updater->starts, 1);
    h.env->shutdown();
    EXPECT_FALSE(h.keyDownMonitor.isRunning());
}

// Runs the tray menu's commands without starting the environment, so no call from the start gets
// into the logs. The lists differ from the shortcuts' on purpose: the wheel is not cancelled, and
// placing a window does not stop a drawing first.
TEST(AppEnvironmentShellTest, StatusMenuCommandsReachTheirFeatures) {
    using C = StatusMenuCommand;
    struct Case {
        StatusMenuCommand command;
        Calls calls;
    };
    const Case cases[] = {
        {C::showActions, {"launcher.show"}},
        {C::toggleScreenDraw, {"draw.start"}},
        {C::toggleNotes, {"notes.show"}},
        {C::openTranslator, {"translator.show"}},
        // The menu's snip leaves drawing and a text capture alone.
        {C::snip, {"scrolling.cancel", "snip.begin(snip)"}},
        {C::livePin, {"draw.stop", "ocr.cancel", "scrolling.cancel", "snip.begin(live)"}},
        {C::delayedSnip, {"draw.stop", "ocr.cancel", "scrolling.cancel", "snip.beginDelayed(3)"}},
        {C::scrollingSnip, {"draw.stop", "ocr.cancel", "scrolling.cancel", "snip.begin(scrolling)"}},
        {C::repeatSnip, {"draw.stop", "ocr.cancel", "scrolling.cancel", "snip.repeat"}},
        {C::ocrRegion, {"draw.stop", "scrolling.cancel", "ocr.begin"}},
        {C::closeFocused, {}},
        {C::closeAll, {"floats.closeAll"}},
        {C::toggleAnnotation, {"floats.toggleAnnotation"}},
        {C::gatherPins, {"floats.gather"}},
        {C::placeWindow, {"placement.begin(click)"}},
        {C::watchVideo, {"media.openLast"}},
        {C::toggleMediaVisibility, {"media.toggleVisibility"}},
        // Without a video window only its change callback runs.
        {C::closeMedia, {"launcher.refresh"}},
        {C::makePinsInteractive, {"floats.makeAllInteractive", "launcher.refresh", "draw.clickThrough(off)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.command));
        // A new Harness for each command, so the toggles are all tested from the hidden state.
        Harness h;
        h.env->statusBar().run(c.command);
        EXPECT_EQ(h.f.log.calls, c.calls);
    }

    // The table above covers closing without an open pin, which does nothing. Here a pin is open,
    // and the same command asks for it to be closed.
    Harness h;
    h.env->features().floats->present(QImage(4, 4, QImage::Format_ARGB32), Rect(0, 0, 4, 4),
                                      DisplayGeometry{}, nullptr);
    static_cast<test::FakeFloats*>(h.env->features().floats.get())->addPin();
    // Presenting a pin was logged too and is cleared, so that just the command's own call is
    // compared.
    h.f.log.clear();
    h.env->statusBar().run(C::closeFocused);
    EXPECT_EQ(h.f.log.calls, Calls{"floats.requestClose"});

    h.f.log.clear();
    CapturePreset preset;
    h.env->statusBar().run(C::runCapturePreset, preset);
    EXPECT_EQ(h.f.log.calls, Calls{"snip.capture"}) << "a preset stops nothing first";

    h.env->statusBar().run(C::checkForUpdates);
    EXPECT_EQ(h.updater->checks, 1);
    // Marks the quit as the user's own and asks once for the program to end, which later decides
    // whether a question may be asked.
    h.env->statusBar().run(C::quit);
    EXPECT_TRUE(h.env->isExplicitQuitRequest());
    EXPECT_EQ(h.terminationRequests, 1);
}

// The same four captures as in the tray menu, but without scrolling.cancel in their lists. The
// commands that follow them act on one feature each.
TEST(AppEnvironmentShellTest, ApplicationMenuCommandsLeaveAScrollingCaptureRunning) {
    using C = MainMenuCommand;
    struct Case {
        MainMenuCommand command;
        Calls calls;
    };
    const Case cases[] = {
        {C::livePin, {"draw.stop", "ocr.cancel", "snip.begin(live)"}},
        {C::delayedSnip, {"draw.stop", "ocr.cancel", "snip.beginDelayed(3)"}},
        {C::scrollingSnip, {"draw.stop", "ocr.cancel", "snip.begin(scrolling)"}},
        {C::repeatSnip, {"draw.stop", "ocr.cancel", "snip.repeat"}},
        {C::showActions, {"launcher.show"}},
        {C::toggleCalendar, {"calendar.show"}},
        {C::promptVideo, {"media.prompt"}},
        {C::watchVideo, {"media.openLast"}},
        {C::placeWindow, {"placement.begin(click)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.command));
        Harness h;
        h.env->performMenuCommand(c.command);
        EXPECT_EQ(h.f.log.calls, c.calls);
    }
    // No separate link opener is set here, so the mail link arrives in the list of opened
    // addresses.
    Harness h;
    h.env->performMenuCommand(C::contactSupport);
    ASSERT_EQ(h.openedUrls.size(), 1u);
    EXPECT_EQ(h.openedUrls[0].scheme(), "mailto");
    EXPECT_EQ(QUrlQuery(h.openedUrls[0]).queryItemValue("subject"), "Tarnwick support");
}

// Without a mail program the support link goes nowhere: the user is told so
// and given the address, which a button copies. A program that took the link
// shows nothing more.
TEST(AppEnvironmentShellTest, ContactSupportWithoutAMailProgramGivesTheAddressToCopy) {
    using C = MainMenuCommand;
    // Tries both outcomes with both answers. When the link was taken there is no alert, so the
    // queued answer must have no effect.
    for (const bool taken : {true, false}) {
        for (const int answer : {Alert::kFirstButton, Alert::kSecondButton}) {
            SCOPED_TRACE(::testing::Message() << "taken " << taken << ", answer " << answer);
            Harness h;
            std::vector<QUrl> links;
            // Keeps the desktop's answer back, so the test can look at the time between opening
            // the link and learning what became of it.
            std::function<void(bool)> answerLater;
            // Set after the environment has been built and still used, because the platform is
            // asked when the command runs. The permissions service, in contrast, has to be rebuilt
            // to see a change.
            h.platform.openLink = [&](const QUrl& url, std::function<void(bool)> done) {
                links.push_back(url);
                answerLater = std::move(done);
            };
            // A known text, so that it can be seen whether the address has replaced it.
            h.clipboard.setText(QStringLiteral("before"));
            h.alerts.responses = {answer};
            h.env->performMenuCommand(C::contactSupport);
            ASSERT_EQ(links.size(), 1u);
            EXPECT_EQ(links[0].scheme(), "mailto");
            EXPECT_EQ(links[0].path(), "support@brellin.com");
            EXPECT_TRUE(h.openedUrls.empty());
            EXPECT_TRUE(h.alerts.shown.empty()) << "nothing is said before the desktop answers";
            // Delivers the answer. A refusal brings up the alert within this call, and the queued
            // answer is given at once.
            answerLater(taken);
            if (taken) {
                EXPECT_TRUE(h.alerts.shown.empty());
                continue;
            }
            ASSERT_EQ(h.alerts.shown.size(), 1u);
            EXPECT_EQ(h.alerts.shown[0].message, "No email program is set up");
            EXPECT_TRUE(h.alerts.shown[0].informativeText.contains("support@brellin.com"));
            EXPECT_EQ(h.alerts.shown[0].buttons, (QStringList{"Copy Address", "OK"}));
            // The first button copies the address; the second one leaves the clipboard as it was.
            EXPECT_EQ(h.clipboard.text(), answer == Alert::kFirstButton ? "support@brellin.com" : "before");
        }
    }
}

// Pin counts and permissions have to reach the tray icon's state as they change, since its tooltip
// is made from that state.
TEST(AppEnvironmentShellTest, StateMirrorsIntoTheStatusItem) {
    Harness h;
    h.env->start();
    auto* floats = static_cast<test::FakeFloats*>(h.env->features().floats.get());
    floats->addPin();
    floats->addPin().clickThrough = true;
    // The change is announced by hand through the delegate's method, and the environment then
    // counts the pins anew: two open, one of them click-through.
    h.env->floatControllerDidChangePins(*floats);
    EXPECT_EQ(h.env->statusBar().state.pinCount, 2);
    EXPECT_EQ(h.env->statusBar().state.clickThroughCount, 1);
    EXPECT_EQ(h.env->statusBar().trayIcon()->toolTip(), StatusMenuModel::tooltip(h.env->statusBar().state));

    // With accessibility gone, one refresh is enough for the tray to learn of it; no restart is
    // needed.
    h.probe.accessibility = false;
    h.env->refreshPermissions();
    EXPECT_TRUE(h.env->statusBar().state.permissionsMissing);
}

// An image is on the clipboard, only too large: the alert says that, as it
// does for the same file.
TEST(AppEnvironmentShellTest, AClipboardImageTooLargeToPinIsToldSo) {
    Harness h;
    QByteArray png;
    {
        // 20000 pixels at one bit are 2500 bytes a row, so the image takes 50 MB in memory. The
        // inner block releases it before the encoded copy is pinned.
        QImage huge(20000, 20000, QImage::Format_Mono);  // one bit a pixel: small to make and to encode
        huge.fill(0);
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && huge.save(&buffer, "png"));
    }
    h.clipboard.setContents({{QStringLiteral("image/png"), png}});
    h.env->pinFromClipboard();
    // The clipboard image is examined away from the main thread, so the event loop has to run
    // until the alert appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.alertTitles().size() == 1u; }));
    EXPECT_EQ(h.alertTitles(), (std::vector<QString>{"Nothing to pin"}));
    EXPECT_EQ(h.alerts.shown[0].informativeText,
              QStringLiteral("Tarnwick could not pin “Clipboard image”: the image is too large to pin."));
}

// Pins text and files with two displays side by side and checks the place, the toasts and the
// texts of the refusals. The number of presented pins grows from step to step, so the order of the
// steps matters.
TEST(AppEnvironmentShellTest, PinningClipboardAndFilesOnTheDisplayUnderThePointer) {
    Harness h;
    const DisplayGeometry left{1, Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 760), 1};
    // Model space grows upwards from the primary display's bottom edge: the
    // right display's top is level with the primary's.
    const DisplayGeometry right{2, Rect(1000, 400, 600, 400), Rect(1000, 400, 600, 380), 2};
    h.displays.setDisplays({left, right});
    // Gives the primary display's rectangle in screen coordinates, which is needed to turn the
    // downward pointer position into model space.
    h.displays.setScreenSpace(ScreenSpace(QRect(0, 0, 1000, 800)));
    auto* floats = static_cast<test::FakeFloats*>(h.env->features().floats.get());

    // The pointer is 100 below the top of a primary display 800 high, so its model height is 800 −
    // 100 = 700. That lies between 400 and 800, and 1200 lies between 1000 and 1600: the right
    // display.
    h.pointer = QPointF(1200, 100);
    ASSERT_TRUE(h.env->displayUnderPointer());
    EXPECT_EQ(h.env->displayUnderPointer()->id, 2u);

    // Clipboard text: one card centred on the visible frame of the display.
    h.clipboard.setContents({{QStringLiteral("text/plain"), QByteArray("hello")}});
    h.env->pinFromClipboard();
    // Read and decoded on a worker thread, then presented.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !floats->presented.empty(); }));
    ASSERT_EQ(floats->presented.size(), 1u);
    // The visible frame of the right display begins at 1000, 400 and measures 600 by 380, so its
    // middle is at 1000 + 300 = 1300 and 400 + 190 = 590.
    EXPECT_DOUBLE_EQ(floats->presented[0].selection.midX(), 1300);
    EXPECT_DOUBLE_EQ(floats->presented[0].selection.midY(), 590);
    EXPECT_EQ(h.hud.message(), "Pinned clipboard text");

    // Three files at once.
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.filePath(QStringLiteral("n%1.txt").arg(i));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("note");
        paths << path;
    }
    h.env->pinFiles(paths);
    // One pin from the clipboard and three from the files make four. The toast sums the files up
    // in one message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return floats->presented.size() == 4u; }));
    EXPECT_EQ(h.hud.message(), "Pinned 3 items");

    // Nothing pinnable.
    h.clipboard.setContents({{QStringLiteral("text/plain"), QByteArray("   ")}});
    h.env->pinFromClipboard();
    // Waits for the first alert before the folder is pinned, so the two refusals stay apart and
    // come in a known order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.alertTitles().size() == 1u; }));
    h.env->pinFiles({dir.path()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.alertTitles().size() == 2u; }));
    EXPECT_EQ(h.alertTitles(), (std::vector<QString>{"Nothing to pin", "Nothing to pin"}));
    EXPECT_EQ(h.alerts.shown[0].informativeText,
              "Copy an image, image file, or text first, then try Pin from Clipboard again.");
    EXPECT_EQ(
        h.alerts.shown[1].informativeText,
        QStringLiteral("Tarnwick could not pin “%1”: it is a folder.").arg(QFileInfo(dir.path()).fileName()));
    // Each file named with its reason; a file pinned alone is named as it is.
    h.env->pinFiles({dir.filePath("missing.png"), dir.path()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.alertTitles().size() == 3u; }));
    EXPECT_EQ(h.alerts.shown.back().informativeText,
              QStringLiteral(
                  "Tarnwick could not pin these files:\n“missing.png”: the file does not exist.\n“%1”: it is "
                  "a folder.")
                  .arg(QFileInfo(dir.path()).fileName()));
    // A file that can be pinned goes through after the refusals, and a single file is named in the
    // toast instead of counted.
    h.env->pinFiles({paths[1]});
    ASSERT_TRUE(QTest::qWaitFor([&] { return floats->presented.size() == 5u; }));
    EXPECT_EQ(h.hud.message(), "Pinned n1.txt");

    // The chooser hands its files over later.
    h.env->promptPinFile();
    // Opening the chooser returns at once and pins nothing; the file is pinned when the stored
    // callback gets it.
    ASSERT_TRUE(h.fileChooser);
    h.fileChooser({QUrl::fromLocalFile(paths[0])});
    ASSERT_TRUE(QTest::qWaitFor([&] { return floats->presented.size() == 6u; }));

    // No display at all.
    h.displays.setDisplays({});
    h.env->pinFiles({paths[0]});
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.alertTitles().size() == 4u; }));
    EXPECT_EQ(h.alerts.shown.back().message, "Could not pin");
    EXPECT_EQ(h.alerts.shown.back().informativeText, "No display is available.");
}

// A flood of launches with files that cannot be pinned: the refusals that
// come while the alert is up join it, which lists the first few and counts
// the rest; once it is answered, the next refusal has an alert of its own.
// A name that is no UTF-8 text is pinned from its own bytes.
TEST(AppEnvironmentShellTest, RefusalsWhileTheirAlertIsUpJoinItAndRawNamesArePinned) {
    // Covers three things in one run: refusals that gather in an open alert, a new alert once that
    // one has been answered, and a file whose name is not valid text.
    Harness h;
    h.displays.setDisplays({DisplayGeometry{1, Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 760), 1}});
    h.displays.setScreenSpace(ScreenSpace(QRect(0, 0, 1000, 800)));
    h.pointer = QPointF(500, 400);
    auto* floats = static_cast<test::FakeFloats*>(h.env->features().floats.get());
    // Keeps an alert open until answerNext is called, which leaves time for further refusals to
    // arrive.
    h.alerts.deferAnswers = true;
    QTemporaryDir dir;
    const auto missing = [&](int i) { return dir.filePath(QStringLiteral("missing-%1.png").arg(i)); };
    h.env->pinFiles({missing(0)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.alerts.shown.size() == 1u; }));
    EXPECT_EQ(h.alerts.shown[0].informativeText,
              "Tarnwick could not pin “missing-0.png”: the file does not exist.");
    // Makes 499 further calls for files that do not exist, as if the program had been launched
    // again and again.
    for (int i = 1; i < 500; ++i) h.env->pinFiles({missing(i)});
    // Waits until each of them has changed the open alert, for up to ten seconds, because the
    // files are looked at on worker threads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.alerts.amendments == 499; }, 10000)) << h.alerts.amendments;
    ASSERT_EQ(h.alerts.shown.size(), 1u);
    EXPECT_EQ(h.alerts.shown[0].message, "Nothing to pin");
    // The files are read on worker threads: which come next is theirs to say.
    const QStringList lines = h.alerts.shown[0].informativeText.split(QLatin1Char('\n'));
    // One heading, eight files and one line for the rest make ten. With 500 refusals in all, 500 −
    // 8 = 492 are counted and not named.
    ASSERT_EQ(lines.size(), 10) << h.alerts.shown[0].informativeText.toStdString();
    EXPECT_EQ(lines[0], "Tarnwick could not pin these files:");
    EXPECT_EQ(lines[1], "“missing-0.png”: the file does not exist.");
    // The file of the first call is certain to be the first one named. The other seven places go
    // to whichever files were done first, so just the form of the line is checked.
    for (int i = 2; i < 9; ++i)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^“missing-\\d+\\.png”: the file does not exist\\.$"))
                        .match(lines[i])
                        .hasMatch())
            << lines[i].toStdString();
    EXPECT_EQ(lines[9], "And 492 more.");

    // Closes the gathered alert. The next refusal must not be added to it, but open a second one
    // with a text of its own.
    h.alerts.answerNext();
    h.env->pinFiles({missing(500)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.alerts.shown.size() == 2u; }));
    EXPECT_EQ(h.alerts.shown[1].informativeText,
              "Tarnwick could not pin “missing-500.png”: the file does not exist.");

    // The byte e9 is a letter in Latin-1, but followed by a dot it is not valid UTF-8. Such a name
    // would change if it were turned into text and back.
    const QByteArray raw = QFile::encodeName(dir.path()) + "/latin1-\xe9.txt";
    {
        // Creates the file with the system call, so the name reaches the disk byte for byte.
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "note", 4), 4);
        ::close(fd);
    }
    // LocalPath carries the bytes through the interface, which takes text, so that the file can
    // still be found under its own name.
    h.env->pinFiles({LocalPath::fromBytes(raw)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return floats->presented.size() == 1u; }))
        << h.alerts.shown.back().informativeText.toStdString() << " / " << h.alerts.shown.size();
    // The toast shows the replacement character where the byte is; just the display of the name
    // suffers, not the pinning.
    EXPECT_EQ(h.hud.message(), QStringLiteral("Pinned latin1-\uFFFD.txt"));
    EXPECT_EQ(h.alerts.shown.size(), 2u);
    ::unlink(raw.constData());  // a name QTemporaryDir cannot remove
}

// Without a remembered region the user gets an alert and is not asked for a name. With one, the
// name from the prompt goes to the snip feature.
TEST(AppEnvironmentShellTest, SavingTheLastSnipAsAPreset) {
    Harness h;
    auto* snip = static_cast<test::FakeSnip*>(h.env->features().snip.get());
    h.env->promptSaveLastSnipAsPreset();
    EXPECT_EQ(h.alertTitles(), std::vector<QString>{"No snip to save"});
    EXPECT_TRUE(snip->presetNames.empty());

    AppSettings s = h.env->settings().settings();
    // Any stored region will do for the prompt, so a default one is used.
    s.capture.lastRegion = CaptureRegion{};
    h.env->settings().setSettings(s);
    h.alerts.fieldAnswers = {QStringLiteral("  Top bar ")};
    h.env->promptSaveLastSnipAsPreset();
    ASSERT_EQ(h.alerts.fields.size(), 1u);
    EXPECT_EQ(h.alerts.fields[0].text, "Capture Preset");
    EXPECT_EQ(h.alerts.fields[0].placeholder, "Preset name");
    // The name is passed on as it was typed, spaces included, while the toast shows it trimmed.
    EXPECT_EQ(snip->presetNames, std::vector<QString>{"  Top bar "});
    EXPECT_EQ(h.hud.message(), "Saved preset Top bar");

    // The second button is Cancel, so the earlier preset name must remain the only one.
    h.alerts.responses = {Alert::kSecondButton};
    h.env->promptSaveLastSnipAsPreset();
    EXPECT_EQ(snip->presetNames.size(), 1u) << "Cancel saves nothing";
}

// When the login item refuses, the setting is put back to off. That is a change of settings too,
// and it must not lead to another request, or a failure could go round in circles.
TEST(AppEnvironmentShellTest, LoginItemFollowsTheSettingWithoutARevertLoop) {
    Harness h;
    h.installed = true;
    h.env->start();
    // Set after the start, so the failure belongs to the switch being turned on and not to
    // starting up.
    h.loginItem.failure = QStringLiteral("No autostart folder");
    AppSettings s = h.env->settings().settings();
    s.launchAtLogin = true;
    h.env->settings().setSettings(s);
    EXPECT_EQ(h.alertTitles(), std::vector<QString>{"Could not update the login item"});
    EXPECT_EQ(h.alerts.shown[0].informativeText, "No autostart folder");
    EXPECT_FALSE(h.env->settings().settings().launchAtLogin) << "the switch goes back";
    EXPECT_EQ(h.loginItem.calls.size(), 1u) << "putting it back does not ask the login item again";

    h.loginItem.failure.reset();
    // Read afresh, because the store has put the setting back since the copy was made. Turning it
    // on again is then a real change and reaches the login item.
    s = h.env->settings().settings();
    s.launchAtLogin = true;
    h.env->settings().setSettings(s);
    EXPECT_EQ(h.loginItem.current, ILoginItem::Status::enabled);
}

// An installed program takes over what the system says about the login item, even against its
// stored setting. One that is not installed leaves its setting off, although the system reports an
// enabled item.
TEST(AppEnvironmentShellTest, StartTakesTheLoginItemStateOnlyWhenInstalled) {
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed);
        Harness h;
        h.installed = installed;
        h.loginItem.current = ILoginItem::Status::enabled;
        h.env->start();
        EXPECT_EQ(h.env->settings().settings().launchAtLogin, installed);
        EXPECT_TRUE(h.loginItem.calls.empty()) << "the system's state wins without asking it to change";
    }
}

// The key monitor runs just while the setting is on, so it has to stop and start again with it,
// without a restart of the program.
TEST(AppEnvironmentShellTest, PlainTextCopyFollowsItsSetting) {
    Harness h;
    h.env->start();
    AppSettings s = h.env->settings().settings();
    s.clipboard.stripFormattingOnCopy = false;
    h.env->settings().setSettings(s);
    EXPECT_FALSE(h.keyDownMonitor.isRunning());
    s.clipboard.stripFormattingOnCopy = true;
    h.env->settings().setSettings(s);
    EXPECT_TRUE(h.keyDownMonitor.isRunning());
}

// Each pane control whose field the shell reacts to, pressed in the real
// settings window over the composition root: the reaction follows.
TEST(AppEnvironmentShellTest, SettingsPaneControlsReachTheShellsReactions) {
    using S = SettingsSection;
    // The second argument asks for the settings window that the factory otherwise leaves out.
    Harness h(true, true);
    // Set before the start, since the login item is looked after only for an installed program.
    h.installed = true;
    h.env->start();
    h.env->showSettings();
    auto* window = dynamic_cast<SettingsWindowController*>(h.env->features().settingsWindow.get());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->view(), nullptr);
    // Opens the section first, because the control is searched for in the content shown at that
    // moment. It is found by its object name, which has to match the one given in the pane.
    const auto control = [&](S section, const char* name) {
        window->view()->select(section);
        return window->view()->chrome().content()->findChild<QWidget*>(QString::fromLatin1(name));
    };
    const auto click = [](QWidget* w) { static_cast<QAbstractButton*>(w)->click(); };
    // A slider reports a change only if the value differs, so this relies on the opacities not
    // being at 50 already.
    const auto slide = [](QWidget* w) { static_cast<QSlider*>(w)->setValue(50); };
    // Picks the third entry, or the fourth if the third is already chosen, so the language does
    // change. Setting the index from code does not emit activated, which Qt keeps for the user's
    // own choice, so it is emitted by hand.
    const auto choose = [](QWidget* w) {
        auto* box = static_cast<QComboBox*>(w);
        const int index = box->currentIndex() == 2 ? 3 : 2;
        box->setCurrentIndex(index);
        emit box->activated(index);
    };
    struct Case {
        S section;
        const char* name;
        std::function<void(QWidget*)> act;
        Calls calls;
        std::function<bool()> reacted;
    };
    // The rows share one window and build on each other: the second click on a switch undoes the
    // first, so copying and thumbnails are seen going off and coming back on.
    const Case cases[] = {
        {S::general,
         "launchAtLogin",
         click,
         {},
         [&] { return h.loginItem.current == ILoginItem::Status::enabled; }},
        {S::general,
         "clipboard.stripFormattingOnCopy",
         click,
         {},
         [&] { return !h.keyDownMonitor.isRunning(); }},
        {S::general,
         "clipboard.stripFormattingOnCopy",
         click,
         {},
         [&] { return h.keyDownMonitor.isRunning(); }},
        {S::capture,
         "screenshots.persistentThumbnailsEnabled",
         click,
         {"screenshots.stop", "screenshots.dismissThumbnail"},
         nullptr},
        {S::capture, "screenshots.persistentThumbnailsEnabled", click, {"screenshots.start"}, nullptr},
        {S::widgets, "notes.backgroundOpacity", slide, {"notes.applyPreferences"}, nullptr},
        {S::translate, "translate.targetLanguage", choose, {"translator.applyDefaults"}, nullptr},
        {S::translate, "translate.sourceLanguage", choose, {"translator.applyDefaults"}, nullptr},
        // Read by the features when they next need them: nothing to apply.
        {S::widgets, "calendar.backgroundOpacity", slide, {}, nullptr},
        {S::video, "media.opacity", slide, {}, nullptr},
        {S::pins, "float.defaultOpacity", slide, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = control(c.section, c.name);
        ASSERT_NE(w, nullptr);
        // Cleared after the control has been found, so that calls from opening the section are not
        // counted.
        h.f.log.clear();
        c.act(w);
        EXPECT_EQ(h.f.log.calls, c.calls);
        // Rows with nothing to check beyond the log have no function here.
        if (c.reacted) {
            EXPECT_TRUE(c.reacted());
        }
    }
    EXPECT_TRUE(h.alerts.shown.empty());

    // A refused login item puts the switch back.
    h.loginItem.failure = QStringLiteral("No autostart folder");
    auto* login = static_cast<ToggleSwitch*>(control(S::general, "launchAtLogin"));
    // The first row turned it on, so the click below tries to turn it off and meets the refusal.
    ASSERT_TRUE(login->isChecked());
    login->click();
    EXPECT_EQ(h.alertTitles(), std::vector<QString>{"Could not update the login item"});
    EXPECT_TRUE(h.env->settings().settings().launchAtLogin);
    // The setting alone is not enough: the control has already moved with the click and has to
    // follow the value back.
    EXPECT_TRUE(login->isChecked()) << "the switch shows the value put back";

    // The capture presets' buttons reach the snip and the shell's prompt.
    AppSettings s = h.env->settings().settings();
    // Added while the window is open, so the capture section has to offer a button for a preset
    // that was not there at the start.
    s.capture.presets = {CapturePreset{QUuid::createUuid(), "Chart", CaptureRegion{1, Rect(0, 0, 50, 40)}}};
    h.env->settings().setSettings(s);
    h.f.log.clear();
    h.alerts.shown.clear();
    static_cast<QPushButton*>(control(S::capture, "capturePreset"))->click();
    EXPECT_EQ(h.f.log.calls, Calls{"snip.capture"});
    // Taking a preset's snip left no region in the settings here, so the shell answers with its
    // alert instead of the prompt for a name.
    static_cast<QPushButton*>(control(S::capture, "saveLastSnipAsPreset"))->click();
    EXPECT_EQ(h.alertTitles(), std::vector<QString>{"No snip to save"});
}

}  // namespace
}  // namespace tolva
