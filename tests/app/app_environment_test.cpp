#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/app_environment.h"
#include "app/hotkey_manager.h"
#include "core/app_settings.h"
#include "core/display_geometry.h"
#include "fakes/fake_alert_presenter.h"
#include "fakes/fake_feature_set.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_fn_key_source.h"
#include "platform/fake/fake_global_hotkeys.h"
#include "platform/fake/fake_permission_probe.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/fake/fake_window_system.h"
#include "support/alert.h"
#include "support/hud.h"
#include "support/permissions_service.h"
#include "support/settings_store.h"

namespace tolva {
namespace {

using Calls = std::vector<std::string>;
using test::CallLog;

// Hands the fakes of one FakeFeatureSet to the composition root, one by one,
// and notes each construction step in the log.
class FakeFactory : public IFeatureFactory {
public:
    explicit FakeFactory(test::FakeFeatureSet& f) : f_(f) {}
#define TOLVA_TAKE(method, member) \
    decltype(FeatureSet::member) method(const ShellServices&) override { return std::move(f_.set.member); }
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

private:
    test::FakeFeatureSet& f_;
};

struct Harness {
    FakeScheduler scheduler;
    FakeDefaultsStore defaults;
    FakeWindowSystem windowSystem;
    FakePermissionProbe probe;
    FakeAlertPresenter alerts;
    FakeGlobalHotkeys globalHotkeys;
    FakeFnKeySource fnKeys;
    HUD hud{scheduler, [] { return false; }, [] { return QPoint(10, 10); }};
    int terminationRequests = 0;
    AppPlatform platform{scheduler, defaults, windowSystem, probe, alerts, globalHotkeys, fnKeys, hud,
                         [this] { ++terminationRequests; }, [] { return false; }, QStringLiteral("/usr/bin/tarnwick")};
    test::FakeFeatureSet f;
    FakeFactory factory{f};
    std::unique_ptr<AppEnvironment> env;

    explicit Harness(bool onboardingDone = true) {
        probe.screenRecording = probe.accessibility = true;
        AppSettings s = AppSettings::defaults();
        s.hasCompletedOnboarding = onboardingDone;
        defaults.setValue(SettingsStore::settingsKey, QByteArray::fromStdString(s.toJson()->dump()));
        env = std::make_unique<AppEnvironment>(platform, factory);
    }
    std::vector<QString> alertTitles() const {
        std::vector<QString> t;
        for (const Alert& a : alerts.shown) t.push_back(a.message);
        return t;
    }
};

TEST(AppEnvironmentTest, BuildsInTheFixedOrderAndShowsNothing) {
    std::vector<std::string> steps;
    AppEnvironment::constructionTrace() = [&](const char* s) { steps.push_back(s); };
    Harness h;
    AppEnvironment::constructionTrace() = nullptr;
    EXPECT_EQ(steps, (Calls{"compare", "settings", "permissions", "radial", "capture", "scrolling", "floats", "media",
                            "windowManager", "placement", "draw", "notes", "calendar", "translator", "launcher",
                            "hotkeys", "screenshotWatcher", "screenshotEditor", "snip", "ocrPreview", "ocrRegion"}));
    EXPECT_TRUE(h.f.log.calls.empty()) << "construction starts nothing";
    EXPECT_TRUE(h.globalHotkeys.registered.empty());
    EXPECT_TRUE(h.alerts.shown.empty());
}

TEST(AppEnvironmentTest, StartRunsOnceInOrder) {
    Harness h;
    h.env->start();
    EXPECT_TRUE(h.env->hasStarted());
    EXPECT_EQ(h.f.floats->delegate, h.env.get());
    EXPECT_EQ(h.globalHotkeys.registered.size(), HotkeyAction::count);
    EXPECT_EQ(h.f.log.calls, (Calls{"launcher.refresh", "radial.start", "screenshots.start"}));
    h.f.log.clear();
    const int registrations = h.globalHotkeys.registerCalls;
    h.env->start();
    EXPECT_TRUE(h.f.log.calls.empty());
    EXPECT_EQ(h.globalHotkeys.registerCalls, registrations);
}

TEST(AppEnvironmentTest, ShutdownStopsAndSavesInOrder) {
    Harness h;
    h.env->start();
    h.f.log.clear();
    h.f.media->window = true;
    bool mediaChanged = false;
    h.env->features().media->onChange = [&] { mediaChanged = true; };
    AppSettings s = h.env->settings().settings();
    s.windowGap = 12;
    h.env->settings().setSettings(s);
    ASSERT_TRUE(h.env->settings().isSavePending());
    h.env->shutdown();
    EXPECT_EQ(h.f.log.calls, (Calls{"ocr.cancel", "scrolling.cancel", "ocrPreview.dismiss", "editor.close",
                                    "compare.close", "radial.stop", "screenshots.stop", "draw.stop", "draw.flush",
                                    "calendar.hide", "notes.flush", "media.close"}));
    EXPECT_TRUE(mediaChanged);
    EXPECT_FALSE(h.env->settings().isSavePending()) << "the pending save ran at once";
    EXPECT_TRUE(h.globalHotkeys.registered.empty()) << "shortcuts are released";
}

TEST(AppEnvironmentTest, QuitDecisionWithAnnotatedPins) {
    struct Case {
        const char* name;
        bool confirm;
        bool explicitQuit;
        int answer;
        bool terminates;
        bool asked;
        bool saved;
    };
    const Case cases[] = {
        {"setting off: quits, nothing saved", false, true, Alert::kFirstButton, true, false, false},
        {"explicit, discard", true, true, Alert::kFirstButton, true, true, false},
        {"explicit, cancel", true, true, Alert::kSecondButton, false, true, false},
        {"logout or signal: saved without asking", true, false, Alert::kFirstButton, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        AppSettings s = h.env->settings().settings();
        s.floating.confirmBeforeDiscardingAnnotations = c.confirm;
        h.env->settings().setSettings(s);
        auto* floats = static_cast<test::FakeFloats*>(h.env->features().floats.get());
        floats->addPin().unsaved = true;
        if (c.explicitQuit) h.env->quitFromMenu();
        h.alerts.responses = {c.answer};
        EXPECT_EQ(h.env->shouldTerminate(), c.terminates);
        EXPECT_EQ(!h.alerts.shown.empty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(h.alerts.shown[0].message, "Discard annotated pins?");
        }
        EXPECT_EQ(std::count(h.f.log.calls.begin(), h.f.log.calls.end(), "floats.saveForUpdate"), c.saved ? 1 : 0);
        EXPECT_EQ(floats->pinList[0]->commits, 1) << "text edits are committed first";
    }
}

TEST(AppEnvironmentTest, CancelledQuitThenSignalKeepsThePins) {
    Harness h;
    auto* floats = static_cast<test::FakeFloats*>(h.env->features().floats.get());
    floats->addPin().unsaved = true;
    h.env->quitFromMenu();
    EXPECT_EQ(h.terminationRequests, 1);
    h.alerts.responses = {Alert::kSecondButton};
    EXPECT_FALSE(h.env->shouldTerminate());
    // The session now ends the program: nobody is there to answer.
    h.alerts.shown.clear();
    EXPECT_TRUE(h.env->shouldTerminate());
    EXPECT_TRUE(h.alerts.shown.empty());
    EXPECT_EQ(std::count(h.f.log.calls.begin(), h.f.log.calls.end(), "floats.saveForUpdate"), 1);
}

TEST(AppEnvironmentTest, ClosedPinsDoNotCount) {
    Harness h;
    auto* floats = static_cast<test::FakeFloats*>(h.env->features().floats.get());
    auto& pin = floats->addPin();
    pin.unsaved = pin.closed = true;
    h.env->quitFromMenu();
    EXPECT_TRUE(h.env->shouldTerminate());
    EXPECT_TRUE(h.alerts.shown.empty());
}

TEST(AppEnvironmentTest, FailedShortcutsAreReportedOnceAfterOnboarding) {
    Harness h;
    h.globalHotkeys.taken = {*AppSettings::defaults().combo(HotkeyAction::snip),
                             *AppSettings::defaults().combo(HotkeyAction::notes)};
    h.env->start();
    ASSERT_EQ(h.alerts.shown.size(), 1u);
    EXPECT_EQ(h.alerts.shown[0].message, "Some shortcuts could not be registered");
    EXPECT_TRUE(h.alerts.shown[0].informativeText.endsWith(QString::fromUtf8("\n\nFloating Notes — ⌃⌥N\nSnip and Pin — ⌃⌥S")))
        << h.alerts.shown[0].informativeText.toStdString();
    EXPECT_EQ(h.env->settings().failedHotkeyActions(), (std::set<QString>{"notes", "snip"}));
    h.env->registerHotkeys();
    EXPECT_EQ(h.alerts.shown.size(), 1u) << "once per run";
    EXPECT_TRUE(h.env->diagnosticsReport().endsWith("Failed shortcuts: notes, snip"));
}

TEST(AppEnvironmentTest, BeforeOnboardingNeitherReportNorAnnouncement) {
    Harness h(/*onboardingDone=*/false);
    QTemporaryDir folder;
    h.defaults.setValue("Tarnwick.recoveredAnnotationsFolder", folder.path());
    h.defaults.setValue("Tarnwick.recoveredAnnotationsCount", 2);
    h.globalHotkeys.taken = {*AppSettings::defaults().combo(HotkeyAction::snip)};
    h.env->start();
    EXPECT_TRUE(h.alerts.shown.empty());
    EXPECT_FALSE(h.hud.isOnScreen());
    EXPECT_TRUE(h.defaults.value("Tarnwick.recoveredAnnotationsFolder").isValid()) << "kept for a later start";
}

TEST(AppEnvironmentTest, RecoveredAnnotationsAreAnnouncedOnce) {
    struct Case {
        int count;
        bool folderExists;
        QString toast;
    };
    QTemporaryDir parent;
    const QString folder = parent.path() + "/2026-12-16 at 07.10.00";
    QDir().mkpath(folder);
    const Case cases[] = {
        {1, true, "Saved your annotated pin to 2026-12-16 at 07.10.00 before restarting."},
        {3, true, "Saved 3 annotated pins to 2026-12-16 at 07.10.00 before restarting."},
        {2, false, ""},
    };
    for (const auto& c : cases) {
        Harness h;
        h.defaults.setValue("Tarnwick.recoveredAnnotationsFolder", c.folderExists ? folder : parent.path() + "/gone");
        h.defaults.setValue("Tarnwick.recoveredAnnotationsCount", c.count);
        h.env->start();
        EXPECT_EQ(h.hud.isOnScreen() ? h.hud.message() : QString(), c.toast);
        EXPECT_FALSE(h.defaults.value("Tarnwick.recoveredAnnotationsFolder").isValid());
        EXPECT_FALSE(h.defaults.value("Tarnwick.recoveredAnnotationsCount").isValid());
    }
}

TEST(AppEnvironmentTest, AccessibilityChangeRegistersShortcutsAgain) {
    Harness h;
    h.env->start();
    const int before = h.globalHotkeys.registerCalls;
    h.env->refreshPermissions();
    EXPECT_EQ(h.globalHotkeys.registerCalls, before);
    h.probe.accessibility = false;
    h.env->applicationDidBecomeActive();
    EXPECT_GT(h.globalHotkeys.registerCalls, before);
    EXPECT_TRUE(h.env->permissionsMissing());
}

TEST(AppEnvironmentTest, DeepLinksReachTheirFeatures) {
    struct Case {
        const char* url;
        std::function<void(test::FakeFeatureSet&)> setup;
        Calls calls;
    };
    const Case cases[] = {
        {"tarnwick://actions", {}, {"launcher.show"}},
        {"TARNWICK://Draw", {}, {"draw.start"}},
        {"tarnwick://notes", {}, {"notes.show"}},
        {"tarnwick://calendar", {}, {"calendar.show"}},
        {"tarnwick://translate", {}, {"translator.show"}},
        {"tarnwick://media/toggle", {}, {"media.toggleVisibility"}},
        {"tarnwick://media/hide", [](auto& f) { f.media->window = f.media->visible = true; }, {"media.hideTemporarily"}},
        {"tarnwick://media/hide", [](auto& f) { f.media->window = f.media->visible = f.media->slidOff = true; }, {}},
        {"tarnwick://media/show", {}, {}},
        {"tarnwick://media/show", [](auto& f) { f.media->window = true; }, {"media.reveal"}},
        {"tarnwick://video?url=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3DdQw4w9WgXcQ", {},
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
        if (c.setup) c.setup(h.f);
        h.env->handleDeepLink(QString::fromUtf8(c.url));
        EXPECT_EQ(h.f.log.calls, c.calls);
    }
}

TEST(AppEnvironmentTest, StitchedScrollingScreenshotIsPinnedWithItsToast) {
    struct Case {
        QSize image;
        int frames;
        Rect expected;
        QString toast;
    };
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
        h.env->features().scrolling->onFinish(image, Rect(0, 0, 100, 200), DisplayGeometry{}, c.frames);
        ASSERT_EQ(floats->presented.size(), 1u);
        EXPECT_EQ(floats->presented[0].selection, c.expected);
        EXPECT_EQ(h.hud.message(), c.toast);
    }
}

TEST(AppEnvironmentTest, SettingsReactionTouchesOnlyWhatChanged) {
    Harness h;
    h.env->start();
    h.f.log.clear();
    AppSettings s = h.env->settings().settings();
    s.calendar.backgroundOpacity = 0.5;
    h.env->settings().setSettings(s);
    EXPECT_TRUE(h.f.log.calls.empty());

    s.notes.backgroundOpacity = 0.5;
    s.translate.targetLanguage = "de";
    s.screenshots.persistentThumbnailsEnabled = false;
    h.env->settings().setSettings(s);
    EXPECT_EQ(h.f.log.calls, (Calls{"notes.applyPreferences", "translator.applyDefaults", "screenshots.stop",
                                    "screenshots.dismissThumbnail"}));
}

TEST(AppEnvironmentTest, ComparingNeedsTwoPins) {
    Harness h;
    h.env->comparePins();
    ASSERT_EQ(h.alerts.shown.size(), 1u);
    EXPECT_EQ(h.alerts.shown[0].message, "Two pins are needed");
    auto* floats = static_cast<test::FakeFloats*>(h.env->features().floats.get());
    floats->items = {ComparisonItem{}, ComparisonItem{}};
    h.env->comparePins();
    EXPECT_EQ(h.f.log.calls.back(), "compare.show(2)");
}

TEST(AppEnvironmentTest, QuickStartNamesTheCurrentShortcuts) {
    Harness h;
    AppSettings s = h.env->settings().settings();
    s.setCombo(std::nullopt, HotkeyAction::delayedSnip);
    h.env->settings().setSettings(s);
    const QString text = h.env->quickStartText();
    EXPECT_TRUE(text.startsWith("Snip and pin: ⌃⌥S, then drag a region."));
    EXPECT_TRUE(text.contains("Delayed or scrolling: Not set waits three seconds before showing the snip selection."));
    EXPECT_FALSE(text.contains("Window layouts use Control-Option"));
}

}  // namespace
}  // namespace tolva
