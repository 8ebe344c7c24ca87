/*
 * Runs a PlacementController against a scripted window manager and a fake overlay to check a
 * placement from begin() to its end. begin() captures the focused window, has the factory build an
 * overlay for the current displays and presents it; the overlay then answers through onSelect or
 * onCancel. A selection goes to applyPlacement with the window captured at the start, and an error
 * text left by the window manager is passed on to onError. The tests count onChange calls to
 * follow the opening and closing, and run the scheduler to free overlays that are finished.
 */
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "core/hotkey_action.h"
#include "placement/placement_controller.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_display_list.h"
#include "platform/fake/fake_scheduler.h"
#include "support/settings_store.h"

namespace tolva {
namespace {

const DisplayGeometry kPrimary{1, Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 780), 1};
const DisplayGeometry kSecond{2, Rect(1000, 0, 1280, 1024), Rect(1000, 0, 1280, 1024), 1};

// Follows a last-error protocol: a capture or an apply overwrites lastError, with nothing when it
// succeeds, and the caller fetches the text afterwards through takeLastError.
class ScriptedWindowManager final : public IWindowManager {
public:
    std::optional<PlacementTarget> nextTarget =
        PlacementTarget{{9, 100, "Editor"}, Rect(0, 0, 300, 200), "Editor"};
    std::optional<QString> captureError;
    std::optional<QString> applyError;
    std::vector<std::pair<Rect, std::uint32_t>> applied;
    std::optional<QString> lastError;
    int captures = 0;

    std::optional<PlacementTarget> capturePlacementTarget() override {
        ++captures;
        lastError = captureError;
        // A scripted error wins over nextTarget. With no error and an empty nextTarget the capture
        // fails without a text, which is a case of its own for the controller.
        return captureError ? std::nullopt : nextTarget;
    }
    void applyPlacement(const Rect& frame, const PlacementTarget& target) override {
        applied.emplace_back(frame, target.window.window);
        lastError = applyError;
    }
    // Reading also clears the text, so one failure can't be reported a second time.
    std::optional<QString> takeLastError() override { return std::exchange(lastError, std::nullopt); }
};

class FakeOverlay final : public IPlacementOverlay {
public:
    std::vector<DisplayGeometry> displays;
    PlacementPreferences preferences;
    std::optional<KeyCombo> holdCombo;
    bool presented = false;
    int dismissals = 0;

    void present() override {
        if (displays.empty()) {
            // The cancel handler runs inside present(), so a controller gets it while its own
            // begin() is still on the stack. presented stays false, and a later dismiss() is then
            // not counted.
            if (onCancel) onCancel();
            return;
        }
        presented = true;
    }
    void dismiss() override {
        if (!presented) return;
        presented = false;
        ++dismissals;
    }
    bool isPresented() const override { return presented; }

    // The user's choice, as the real overlay reports it: dismissed first.
    void choose(const Rect& frame, const DisplayGeometry& display) {
        // The handler is copied before the overlay is dismissed, so the function being called
        // stays alive even if the call leads to the member being replaced or the overlay being
        // freed.
        auto handler = onSelect;
        dismiss();
        handler(frame, display);
    }
    void cancelInside() {
        auto handler = onCancel;
        dismiss();
        handler();
    }
};

class PlacementControllerTest : public ::testing::Test {
protected:
    PlacementControllerTest() {
        displays.setDisplays({kPrimary, kSecond});
        controller.onError = [this](const QString& e) { errors.push_back(e); };
        controller.onChange = [this] { ++changes; };
    }

    PlacementOverlayFactory factory() {
        return [this](const std::vector<DisplayGeometry>& d, const PlacementPreferences& p,
                      const std::optional<KeyCombo>& hold) {
            auto overlay = std::make_unique<FakeOverlay>();
            overlay->displays = d;
            overlay->preferences = p;
            overlay->holdCombo = hold;
            // A non-owning pointer: the overlay itself is handed to the controller. Tests may read
            // through it after a placement has ended only until the scheduler runs the deferred
            // deletion.
            last = overlay.get();
            ++overlaysMade;
            return overlay;
        };
    }
    // Settings are stored as a whole, so one shortcut is changed by copying them, editing the copy
    // and writing it back. An empty combo removes the stored shortcut.
    void bind(std::optional<KeyCombo> combo) {
        AppSettings s = settings.settings();
        s.setCombo(combo, HotkeyAction::placementMode);
        settings.setSettings(s);
    }

    FakeDefaultsStore defaults;
    FakeScheduler scheduler;
    SettingsStore settings{defaults, scheduler};
    FakeDisplayList displays;
    ScriptedWindowManager windowManager;
    // Declared before the controller, as is overlaysMade, because the factory given to the
    // controller writes to both.
    FakeOverlay* last = nullptr;
    int overlaysMade = 0;
    PlacementController controller{settings, windowManager, displays, scheduler, factory()};
    std::vector<QString> errors;
    int changes = 0;
};

TEST_F(PlacementControllerTest, AChosenZoneIsWrittenToTheWindowCapturedAtTheStart) {
    controller.begin(false);
    ASSERT_TRUE(last && last->presented);
    EXPECT_TRUE(controller.isPlacing());
    // Opening counts as one change and the end of the placement as another, which gives the 2
    // expected further down.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(last->displays, (std::vector<DisplayGeometry>{kPrimary, kSecond}));
    EXPECT_FALSE(last->holdCombo) << "click mode";

    // The window that is focused by now does not matter, and a zone on the
    // second display goes through unchanged.
    windowManager.nextTarget->window.window = 1234;
    last->choose(Rect(1000, 512, 640, 512), kSecond);
    ASSERT_EQ(windowManager.applied.size(), 1u);
    EXPECT_EQ(windowManager.applied[0].first, Rect(1000, 512, 640, 512));
    // 9 is the window id from the first capture. Had the controller captured again on selection,
    // 1234 would be recorded here.
    EXPECT_EQ(windowManager.applied[0].second, 9u);
    EXPECT_FALSE(controller.isPlacing());
    EXPECT_FALSE(controller.target());
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(errors.empty());
    scheduler.runDue();  // the retired overlay is freed here
}

TEST_F(PlacementControllerTest, HoldModeTakesTheStoredShortcutElseTheDefault) {
    const KeyCombo stored(0, ModifierSet::control | ModifierSet::shift);
    bind(stored);
    controller.begin(true);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->holdCombo, stored);
    // Needed before the next begin(), which would be ignored while this placement is still open.
    controller.cancel();

    bind(std::nullopt);
    controller.begin(true);
    EXPECT_EQ(last->holdCombo, HotkeyAction::defaultCombos().at(HotkeyAction::placementMode));
}

TEST_F(PlacementControllerTest, ASecondBeginWhilePlacingChangesNothing) {
    controller.begin(true);
    controller.begin(false);
    EXPECT_EQ(overlaysMade, 1);
    // The capture count shows that the second call stops before it reaches the window manager, so
    // the target of the open placement can't be replaced.
    EXPECT_EQ(windowManager.captures, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PlacementControllerTest, FailuresBeforeTheWheelLeaveNoPlacementOpen) {
    // No target without a text: the window manager has said why.
    windowManager.nextTarget.reset();
    controller.begin(true);
    EXPECT_EQ(overlaysMade, 0);
    EXPECT_TRUE(errors.empty());

    // A text goes to onError.
    windowManager.captureError = QStringLiteral("The window's position could not be read.");
    controller.begin(true);
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("The window's position could not be read.")});

    // No displays.
    windowManager.captureError.reset();
    windowManager.nextTarget = PlacementTarget{{9, 100, "Editor"}, Rect(0, 0, 300, 200), "Editor"};
    // The capture would succeed again here, so the empty display list is the only thing left that
    // can stop begin().
    displays.setDisplays({});
    controller.begin(true);
    EXPECT_EQ(errors.back(), QStringLiteral("No displays are available."));
    EXPECT_EQ(overlaysMade, 0);
    EXPECT_FALSE(controller.target());
    // None of the three failed attempts called onChange, since no placement was ever open.
    EXPECT_EQ(changes, 0);
}

TEST_F(PlacementControllerTest, ZonesEditedDuringAPlacementWaitForTheNext) {
    controller.begin(false);
    const PlacementPreferences atStart = last->preferences;
    AppSettings s = settings.settings();
    s.placement.zones.front().isEnabled = false;
    settings.setSettings(s);
    EXPECT_EQ(last->preferences, atStart);
    controller.cancel();
    // The edited zones are picked up here because each begin() hands the overlay the preferences
    // stored at that moment.
    controller.begin(false);
    EXPECT_FALSE(last->preferences.zones.front().isEnabled);
}

TEST_F(PlacementControllerTest, EveryWayOutClosesTheOverlayAndCallsOnChange) {
    // Cancel inside the overlay.
    controller.begin(false);
    last->cancelInside();
    EXPECT_FALSE(controller.isPlacing());
    EXPECT_EQ(changes, 2);

    // The owner's cancel while presented: dismissed, its cancel handler and
    // then the owner's own change.
    controller.begin(false);
    // Kept to inspect the overlay after cancel(). That works because the scheduler hasn't run yet,
    // so the retired overlay still exists.
    FakeOverlay* overlay = last;
    controller.cancel();
    EXPECT_FALSE(overlay->presented);
    EXPECT_EQ(overlay->dismissals, 1);
    EXPECT_FALSE(controller.isPlacing());
    EXPECT_FALSE(controller.target());
    // Two changes from the first placement, one for the second begin() and two for cancel() make
    // 5.
    EXPECT_EQ(changes, 5);

    // Idle: nothing.
    controller.cancel();
    EXPECT_EQ(changes, 5);
    EXPECT_TRUE(windowManager.applied.empty());
}

TEST_F(PlacementControllerTest, ARefusedPlacementReportsTheTextAndStillChanges) {
    // applyPlacement leaves this text in lastError, and the controller has to fetch it after the
    // call for it to arrive in onError.
    windowManager.applyError = QStringLiteral("Editor did not accept the new frame.");
    controller.begin(false);
    last->choose(Rect(0, 0, 500, 780), kPrimary);
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("Editor did not accept the new frame.")});
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(controller.isPlacing());
}

TEST_F(PlacementControllerTest, AnOverlayWithNothingToShowEndsThePlacementAtOnce) {
    auto empty = [this](const std::vector<DisplayGeometry>&, const PlacementPreferences&,
                        const std::optional<KeyCombo>&) {
        // The display list isn't passed on, so this overlay has nothing to show and cancels from
        // within present().
        auto overlay = std::make_unique<FakeOverlay>();
        last = overlay.get();
        return overlay;
    };
    PlacementController c(settings, windowManager, displays, scheduler, empty);
    int changed = 0;
    c.onChange = [&] { ++changed; };
    c.begin(false);
    EXPECT_FALSE(c.isPlacing());
    EXPECT_FALSE(c.target());
    // One change, not the two of a placement that opens and then closes: the cancel arrives before
    // begin() has announced an open placement.
    EXPECT_EQ(changed, 1);
    scheduler.runDue();
}

TEST_F(PlacementControllerTest, HandlersOfAGoneControllerDoNothing) {
    auto overlay = std::make_unique<FakeOverlay>();
    std::function<void()> cancelHandler;
    {
        PlacementController c(settings, windowManager, displays, scheduler,
                              [&](const std::vector<DisplayGeometry>& d, const PlacementPreferences&,
                                  const std::optional<KeyCombo>&) {
                                  auto o = std::make_unique<FakeOverlay>();
                                  o->displays = d;
                                  last = o.get();
                                  return o;
                              });
        c.begin(false);
        // The copy outlives the controller, which goes out of scope with its placement still open.
        // Calling it afterwards shows that the handler checks whether its controller still exists.
        cancelHandler = last->onCancel;
        EXPECT_EQ(last->dismissals, 0);
    }
    cancelHandler();  // must not touch the freed controller
    scheduler.runDue();
}

}  // namespace
}  // namespace tolva
