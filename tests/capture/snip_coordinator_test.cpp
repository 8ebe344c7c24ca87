/*
 * Drives a SnipCoordinator through whole snips against fakes and checks what comes out: pins,
 * errors, toasts, shutter sounds and the remembered region. Time moves as a test advances the fake
 * clock, and a capture stays open until the test answers it by its index in the fake's call list,
 * so late and out-of-order answers can be staged. The usual path is begin, an answer with
 * snapshots, then a callback on the fake overlay that selects, clicks, cancels or fails. Region
 * captures skip the overlay and are answered through a call list of their own. A derived fixture
 * adds a second coordinator to watch how overlay windows are lent to a capture.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QPointer>

#include "capture/log_recorder.h"
#include "capture/snip_coordinator.h"
#include "common/i_float_controller.h"
#include "common/i_screen_capture_service.h"
#include "fakes/fake_capture_service.h"
#include "fakes/fake_permission_stack.h"
#include "fakes/fake_selection_overlay.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_display_list.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/fake/fake_sound_player.h"
#include "platform/fake/fake_window_list.h"
#include "support/hud.h"
#include "support/settings_store.h"

namespace tolva {
namespace {

using Mode = ISnipCoordinator::Mode;

// What one present() call was given. The scrolling callback is recorded in the same shape with no
// source, so both outcomes can be compared field by field. It is filled by position, so the order
// of the fields matters.
struct Pin {
    QImage image;
    Rect selection;
    DisplayGeometry display;
    std::optional<LivePinSource> source;
};

// Keeps what present() receives and answers the rest of the interface with nothing. Tests read
// pins_, the recorded calls; pins() stays empty however many were presented.
class RecordingFloats final : public IFloatController {
public:
    std::vector<Pin> pins_;
    void setDelegate(IFloatControllerDelegate*) override {}
    std::vector<IPinState*> pins() const override { return {}; }
    IPinState* focusedPin() const override { return nullptr; }
    void present(const QImage& image, const Rect& selection, const DisplayGeometry& display,
                 const LivePinSource* source) override {
        // The source arrives as a pointer that is null for an ordinary pin. Its value is copied,
        // so a test can look at it after the call has returned.
        pins_.push_back({image, selection, display, source ? std::optional(*source) : std::nullopt});
    }
    void requestClose(IPinState*) override {}
    void closeAll() override {}
    void toggleClickThroughForFocused() override {}
    void toggleAnnotationForFocused() override {}
    void makeAllInteractive() override {}
    void gatherPins() override {}
    std::vector<ComparisonItem> comparisonItems() const override { return {}; }
    int saveAnnotatedPinsForUpdate() override { return 0; }
};

// Pixel (x, y) of a display's image tells where it is, so a crop can be
// checked against the pixels it should have.
QImage patternImage(int width, int height, int salt) {
    // Red and green hold the column and row modulo 256, and blue tells displays and column blocks
    // apart. With salt 2, column 300 gives red 44 and blue 81, while column 44 gives red 44 and
    // blue 80, so a crop shifted by 256 columns still shows.
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, (salt * 40 + x / 256) % 256));
    return img;
}

// Holds the coordinator, its fakes and two displays, and collects its callbacks in plain vectors.
// The permission and overlay fakes come in as base classes, so they exist before the members that
// are built from them.
class SnipCoordinatorTest : public ::testing::Test, protected FakePermissionStack, protected FakeOverlays {
protected:
    // The displays are set here rather than in an initializer because a and b are declared after
    // the fake list; by the time the body runs, all members exist.
    SnipCoordinatorTest() {
        displays.setDisplays({a, b});
        snip.onError = [this](const QString& m) { errors.push_back(m); };
        snip.onPermissionRequired = [this] { ++permissionRequests; };
        snip.onScrollingSelection = [this](const QImage& img, const Rect& sel, const DisplayGeometry& d) {
            scrolled.push_back({img, sel, d, std::nullopt});
        };
    }

    // Pairs each geometry with its own image, as a capture of all displays would answer. The
    // coordinator finds the pixels for a selection in this list.
    std::vector<DisplaySnapshot> snapshots() const { return {{a, imageA}, {b, imageB}}; }

    // The overlay of the latest capture.
    FakeOverlay& overlay() { return *lastOverlay; }
    // Needs at least one overlay to have been made; on an empty list back() is undefined. Tests
    // that expect none check overlays.empty() instead.
    OverlayRecord& overlayRecord() { return overlays.back(); }

    // Starts a snip in `mode` and brings it to the overlay.
    void toOverlay(Mode mode) {
        // Answers the newest call, so it also works after earlier snips in the same test. The
        // permission gate has to let the snip through, or there is no new call to answer. The
        // assertion at the end returns from this helper alone: the calling test runs on after a
        // failure.
        snip.begin(mode);
        capture.answerDisplays(capture.displaysCalls.size() - 1, snapshots());
        ASSERT_TRUE(snip.hasOverlay());
    }

    void setPlayShutterSound(bool on) {
        // The settings are replaced as a whole, so a copy is changed and put back; that keeps the
        // other settings, such as the remembered region, as they were.
        AppSettings s = settings.settings();
        s.capture.playShutterSound = on;
        settings.setSettings(s);
    }
    // Reads the region back from the settings store, not from the coordinator, so a test sees what
    // was really remembered.
    std::optional<CaptureRegion> lastRegion() const { return settings.settings().capture.lastRegion; }
    // Goes by the pending hide, so it turns false both when a toast is hidden early and when its
    // own time runs out.
    bool toastShowing() const { return hud.hasPendingHide(); }
    static constexpr double kToastDelay = SnipCoordinator::kCapturingToastDelay;

    FakeScheduler clock;
    FakeDefaultsStore defaults;
    SettingsStore settings{defaults, clock};
    FakeCaptureService capture;
    RecordingFloats floats;
    FakeDisplayList displays;
    HUD hud{clock, [] { return false; }, [] { return QPoint(10, 10); }};
    FakeWindowList windows;
    FakeSoundPlayer sound;
    // Declared after the members it is given, so those are built before it and destroyed after it.
    // Moving it up would hand it objects that do not exist yet.
    SnipCoordinator snip{SnipCoordinator::Services{settings, permissions, dialogs, capture, &floats, displays,
                                                   hud, clock, makeOverlay(), windows, sound,
                                                   [] { return std::vector<std::uint32_t>{}; }}};

    // A at the origin; B to its right, taller, at scale 2.
    DisplayGeometry a{1, Rect(0, 0, 400, 300), Rect(0, 0, 400, 280), 1};
    // The model's y axis points up: B's top edge is at -100 + 400 = 300, level with A's, and B
    // reaches 100 points lower. Pixel rows are counted down from that top edge.
    DisplayGeometry b{2, Rect(400, -100, 200, 400), Rect(400, -100, 200, 400), 2};
    // Image sizes are the frame's points times the scale: A is 400 x 300 at 1, B is 200 x 400 at 2
    // and so 400 x 800 pixels. A mismatch would put the expected crops in the wrong place.
    QImage imageA = patternImage(400, 300, 1);
    QImage imageB = patternImage(400, 800, 2);
    std::vector<QString> errors;
    std::vector<Pin> scrolled;
    int permissionRequests = 0;
};

TEST_F(SnipCoordinatorTest, ASnipFreezesTheDisplaysAndPinsExactlyTheSelectedPixels) {
    snip.begin(Mode::snip);
    EXPECT_TRUE(snip.isCapturing());
    // The toast comes only after a delay, so the clock has to move before its text can be checked.
    clock.advance(kToastDelay);
    EXPECT_EQ(hud.message(), QStringLiteral("Capturing…"));
    ASSERT_EQ(capture.displaysCalls.size(), 1u);
    EXPECT_TRUE(overlays.empty()) << "no overlay before the displays are frozen";

    capture.answerDisplays(0, snapshots());
    EXPECT_FALSE(toastShowing());
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_EQ(overlayRecord().presents, 1);
    EXPECT_FALSE(overlayRecord().allowsWindowClick);
    EXPECT_EQ(overlayRecord().snapshots.size(), 2u);
    EXPECT_TRUE(snip.isCapturing());

    // On B (scale 2, top at y = 300): 20 x 10 points at (450, 250) are the
    // pixels from (100, 80), 40 x 20 of them.
    const Rect selection(450, 250, 20, 10);
    // The row follows from the y-up model: the selection's top is 250 + 10 = 260, which is 40
    // points under B's top at 300, so 80 pixels at scale 2. The column is (450 - 400) * 2 = 100.
    overlay().onSelect(selection, b);
    EXPECT_FALSE(snip.isCapturing());
    EXPECT_FALSE(snip.hasOverlay());
    // At least one, not exactly one: what matters here is that the overlay was taken down, and a
    // repeated dismissal is allowed.
    EXPECT_GE(overlayRecord().dismissals, 1);
    ASSERT_EQ(floats.pins_.size(), 1u);
    EXPECT_EQ(floats.pins_[0].image, imageB.copy(100, 80, 40, 20));
    EXPECT_EQ(floats.pins_[0].selection, selection);
    EXPECT_EQ(floats.pins_[0].display, b);
    EXPECT_FALSE(floats.pins_[0].source);
    // The region is remembered in model points with the display's id, not in pixels, so a repeat
    // can cut it from a fresh capture.
    EXPECT_EQ(lastRegion(), (CaptureRegion{b.id, selection}));
    EXPECT_EQ(sound.shutters, 1);
    EXPECT_TRUE(errors.empty());
}

// A capture done before the toast's delay shows no toast at all (showing one
// would make the capture read around it); a slower one shows it until its
// answer, whatever the answer, and a region capture likewise.
TEST_F(SnipCoordinatorTest, OnlyACaptureThatTakesAMomentShowsItsToast) {
    snip.begin(Mode::snip);
    // Stops 0.01 s short of the delay, so the answer below arrives while the toast is still
    // waiting to appear.
    clock.advance(kToastDelay - 0.01);
    EXPECT_FALSE(hud.isOnScreen());
    capture.answerDisplays(0, snapshots());
    ASSERT_EQ(overlays.size(), 1u);
    // Runs well past the delay. A toast that was left scheduled when the answer came would show up
    // now, on top of the overlay.
    clock.advance(1);
    EXPECT_FALSE(hud.isOnScreen()) << "the toast came after the overlay";
    overlay().onCancel();

    snip.begin(Mode::snip);
    clock.advance(kToastDelay);
    EXPECT_TRUE(hud.isOnScreen());
    EXPECT_EQ(hud.message(), QStringLiteral("Capturing…"));
    // Index 1, because answered calls stay in the list and this is the second capture of all
    // displays.
    capture.answerDisplays(1, CaptureError::captureFailed(QString()));
    EXPECT_FALSE(toastShowing());

    snip.capture(CaptureRegion{a.id, Rect(10, 10, 50, 50)});
    clock.advance(kToastDelay - 0.01);
    EXPECT_FALSE(hud.isOnScreen());
    // Captures of a single display are listed in displayCalls, apart from displaysCalls, so this
    // first region capture has index 0.
    capture.answerDisplay(0, DisplaySnapshot{a, imageA});
    clock.advance(1);
    EXPECT_FALSE(hud.isOnScreen());
    EXPECT_EQ(floats.pins_.size(), 1u);
}

TEST_F(SnipCoordinatorTest, EachModeEndsWhereItShould) {
    // The selection's top is 200 + 40 = 240, which is 60 points under A's top at 300; at scale 1
    // that is pixel row 60.
    const Rect selection(10, 200, 50, 40);  // on A: pixels from (10, 60)
    const QImage expected = imageA.copy(10, 60, 50, 40);
    struct Case {
        Mode mode;
        QString toast;
        bool clicks;
        bool pinned;
        bool live;
        bool scrolling;
        bool remembered;
    };
    // A live selection is pinned with a source but not remembered, while a scrolling one is
    // remembered but handed to the callback instead of being pinned.
    const Case cases[] = {
        {Mode::snip, QStringLiteral("Capturing…"), false, true, false, false, true},
        {Mode::live, QStringLiteral("Starting live pin…"), true, true, true, false, false},
        {Mode::scrolling, QStringLiteral("Capturing…"), false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // All modes run through the same coordinator, so traces of the previous one are removed
        // first. Without the reset of lastRegion, the region remembered by the snip case would
        // make the live case look as if it had remembered one.
        floats.pins_.clear();
        scrolled.clear();
        sound.shutters = 0;
        AppSettings s = settings.settings();
        s.capture.lastRegion.reset();
        settings.setSettings(s);

        snip.begin(c.mode);
        clock.advance(kToastDelay);
        EXPECT_EQ(hud.message(), c.toast);
        capture.answerDisplays(capture.displaysCalls.size() - 1, snapshots());
        EXPECT_EQ(overlayRecord().allowsWindowClick, c.clicks);
        overlay().onSelect(selection, a);

        EXPECT_EQ(floats.pins_.size(), c.pinned ? 1u : 0u);
        if (c.pinned) {
            EXPECT_EQ(floats.pins_[0].image, expected);
            // has_value() must agree with the mode before the source is read below; reading an
            // empty optional is undefined.
            EXPECT_EQ(floats.pins_[0].source.has_value(), c.live);
            if (c.live) {
                EXPECT_EQ(*floats.pins_[0].source, LivePinSource::region(a, selection));
            }
        }
        EXPECT_EQ(scrolled.size(), c.scrolling ? 1u : 0u);
        if (c.scrolling) {
            EXPECT_EQ(scrolled[0].image, expected);
            EXPECT_EQ(scrolled[0].selection, selection);
            EXPECT_EQ(scrolled[0].display, a);
        }
        EXPECT_EQ(lastRegion().has_value(), c.remembered);
        EXPECT_EQ(sound.shutters, 1);
        EXPECT_FALSE(snip.isCapturing());
    }
}

// With the setting off the selection is still pinned; only the sound is left out.
TEST_F(SnipCoordinatorTest, TheShutterSoundFollowsTheSetting) {
    setPlayShutterSound(false);
    toOverlay(Mode::snip);
    overlay().onSelect(Rect(10, 10, 50, 50), a);
    EXPECT_EQ(floats.pins_.size(), 1u);
    EXPECT_EQ(sound.shutters, 0);
}

TEST_F(SnipCoordinatorTest, ASecondRequestWhileCapturingEndsTheSnipAndItsLateResultShowsNothing) {
    snip.begin(Mode::snip);
    // begin() acts as a toggle while a capture is under way: the second call ends the snip and
    // asks for no further capture, so the list keeps its single entry.
    snip.begin(Mode::snip);
    EXPECT_FALSE(snip.isCapturing());
    EXPECT_FALSE(toastShowing());
    EXPECT_EQ(capture.displaysCalls.size(), 1u);

    capture.answerDisplays(0, snapshots());
    EXPECT_TRUE(overlays.empty());
    // Answers the same call once more, this time with a failure, because a late error has its own
    // way to reach the user and must be dropped as well.
    capture.answerDisplays(0, CaptureError::captureFailed(QStringLiteral("late")));
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(snip.isCapturing());

    // Pressed again, it starts afresh.
    snip.begin(Mode::snip);
    EXPECT_TRUE(snip.isCapturing());
    ASSERT_EQ(capture.displaysCalls.size(), 2u);
    capture.answerDisplays(1, snapshots());
    EXPECT_EQ(overlays.size(), 1u);
}

TEST_F(SnipCoordinatorTest, ASecondRequestWhileSelectingClosesTheOverlayWithoutAPin) {
    toOverlay(Mode::snip);
    // Kept from before the second request, since overlay() follows whichever overlay is the
    // latest.
    FakeOverlay* first = &overlay();
    snip.begin(Mode::snip);
    EXPECT_EQ(overlayRecord().dismissals, 1);
    EXPECT_FALSE(snip.hasOverlay());
    EXPECT_FALSE(snip.isCapturing());
    // Even if the closed overlay still reported a selection, nothing follows.
    first->onSelect(Rect(10, 10, 50, 50), a);
    EXPECT_TRUE(floats.pins_.empty());

    toOverlay(Mode::snip);
    EXPECT_EQ(overlays.size(), 2u);
    EXPECT_TRUE(snip.isCapturing());
}

TEST_F(SnipCoordinatorTest, CancelHidesTheToastAtOnceAndDropsTheLateCapture) {
    snip.begin(Mode::snip);
    // Brings the toast up first; otherwise finding none after cancel() would prove nothing.
    clock.advance(kToastDelay);
    EXPECT_TRUE(toastShowing());
    snip.cancel();
    EXPECT_FALSE(toastShowing());
    EXPECT_FALSE(snip.isCapturing());
    // Cancelling does not take the request back from the capture service, so its answer still
    // arrives and has to be recognised as belonging to an ended snip.
    capture.answerDisplays(0, snapshots());
    EXPECT_TRUE(overlays.empty());
    EXPECT_TRUE(errors.empty());

    // An overlay that is up goes away without a callback.
    toOverlay(Mode::live);
    snip.cancel();
    EXPECT_EQ(overlayRecord().dismissals, 1);
    EXPECT_FALSE(snip.isCapturing());
    EXPECT_TRUE(floats.pins_.empty());
}

// For a snip, the detail of a failure follows the general sentence after a blank line, and an
// empty detail leaves the sentence alone with no trailing blank lines. An answer counts only if
// its snip is still the current one.
TEST_F(SnipCoordinatorTest, CaptureFailuresAreReportedOnlyForTheCurrentSnip) {
    struct Case {
        CaptureError error;
        QString message;
    };
    const Case cases[] = {
        {CaptureError::captureFailed(QStringLiteral("The X server went away.")),
         QStringLiteral("The screen could not be captured.\n\nThe X server went away.")},
        {CaptureError::captureFailed(QString()), QStringLiteral("The screen could not be captured.")},
        {CaptureError::noDisplays(), QStringLiteral("No displays are available to capture.")},
    };
    for (const Case& c : cases) {
        errors.clear();
        snip.begin(Mode::snip);
        capture.answerDisplays(capture.displaysCalls.size() - 1, c.error);
        EXPECT_EQ(errors, std::vector<QString>{c.message});
        EXPECT_FALSE(snip.isCapturing());
        EXPECT_FALSE(toastShowing());
    }
    // An empty list is a failure too.
    errors.clear();
    snip.begin(Mode::snip);
    capture.answerDisplays(capture.displaysCalls.size() - 1, std::vector<DisplaySnapshot>{});
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("No displays are available to capture.")});

    // A failure that comes back after a newer snip started is not reported,
    // and leaves the newer snip alone.
    errors.clear();
    snip.begin(Mode::snip);
    // The index is noted before the next begin() adds a call, so the two can be answered in either
    // order: old is the cancelled snip, old + 1 the running one.
    const std::size_t old = capture.displaysCalls.size() - 1;
    snip.cancel();
    snip.begin(Mode::snip);
    // The newer snip's toast must be up before the stale failure arrives, to show that the failure
    // does not hide it.
    clock.advance(kToastDelay);
    capture.answerDisplays(old, CaptureError::captureFailed(QStringLiteral("late")));
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(snip.isCapturing());
    EXPECT_TRUE(toastShowing());
    capture.answerDisplays(old + 1, snapshots());
    EXPECT_EQ(overlays.size(), 1u);
}

TEST_F(SnipCoordinatorTest, TheScreenRecordingGateDecidesBeforeAnythingShows) {
    // Without the grant the coordinator calls onPermissionRequired and stops before any toast or
    // capture request.
    probe.screenRecording = false;
    snip.begin(Mode::snip);
    EXPECT_EQ(permissionRequests, 1);
    EXPECT_FALSE(snip.isCapturing());
    EXPECT_FALSE(hud.isOnScreen());
    EXPECT_TRUE(capture.displaysCalls.empty());

    // Granted while running: the relaunch question comes first. "Cancel"
    // stops, "Try Anyway" captures, and a capture that works clears the flag.
    probe.screenRecording = true;
    // The buttons go by position: here the third stands for "Cancel" and the second, further down,
    // for "Try Anyway". The response is put in place before begin(), which asks the question at
    // once.
    presenter.responses = {Alert::kThirdButton};
    snip.begin(Mode::snip);
    EXPECT_TRUE(permissions.screenRecordingNeedsRelaunch());
    EXPECT_EQ(presenter.shown.size(), 1u);
    EXPECT_TRUE(capture.displaysCalls.empty());
    EXPECT_FALSE(snip.isCapturing());

    presenter.responses = {Alert::kSecondButton};
    snip.begin(Mode::snip);
    ASSERT_EQ(capture.displaysCalls.size(), 1u);
    capture.answerDisplays(0, snapshots());
    // The flag falls when the snapshots arrive, while the overlay is still up; cancelling the
    // overlay afterwards does not bring it back.
    EXPECT_FALSE(permissions.screenRecordingNeedsRelaunch());
    overlay().onCancel();

    snip.begin(Mode::snip);
    // The count runs over the whole test: one question was cancelled and one answered with "Try
    // Anyway", so a third would make it 3.
    EXPECT_EQ(presenter.shown.size(), 2u) << "no relaunch question after a capture worked";
    EXPECT_EQ(capture.displaysCalls.size(), 2u);
}

TEST_F(SnipCoordinatorTest, ARegionCaptureThatWorksClearsTheRelaunchFlagToo) {
    // Granted while running, as above; repeat and presets pass the same gate.
    probe.screenRecording = false;
    // This snip is refused, but it lets the permission state be read while access is still
    // missing. The refresh below then sees a grant that came while running, which is what raises
    // the flag.
    snip.begin(Mode::snip);
    probe.screenRecording = true;
    permissions.refresh();
    ASSERT_TRUE(permissions.screenRecordingNeedsRelaunch());

    const CaptureRegion region{a.id, Rect(10, 10, 50, 50)};
    presenter.responses = {Alert::kSecondButton};
    snip.capture(region);
    capture.answerDisplay(0, CaptureError::captureFailed(QStringLiteral("gone")));
    // The region's centre is (35, 35), which lies on A, so the second attempt goes to the same
    // display. Only when that fails too is an error reported, and just once.
    ASSERT_EQ(capture.displayCalls.size(), 2u) << "tried again on the display that shows the centre";
    capture.answerDisplay(1, CaptureError::captureFailed(QStringLiteral("gone")));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(permissions.screenRecordingNeedsRelaunch()) << "a failed capture proves nothing";

    // The flag is still set after the failure, so the next capture asks again and needs an answer
    // of its own.
    presenter.responses = {Alert::kSecondButton};
    snip.capture(region);
    capture.answerDisplay(capture.displayCalls.size() - 1, DisplaySnapshot{a, imageA});
    ASSERT_EQ(floats.pins_.size(), 1u);
    EXPECT_FALSE(permissions.screenRecordingNeedsRelaunch());
}

// The overlay's text is passed on unchanged, without the general sentence that capture failures
// get.
TEST_F(SnipCoordinatorTest, AnOverlayThatCannotTakeTheKeyboardEndsTheSnipWithItsMessage) {
    toOverlay(Mode::snip);
    overlay().onFail(QStringLiteral("held"));
    EXPECT_FALSE(snip.isCapturing());
    EXPECT_FALSE(snip.hasOverlay());
    EXPECT_EQ(overlayRecord().dismissals, 1);
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("held")});
    EXPECT_TRUE(floats.pins_.empty());
}

TEST_F(SnipCoordinatorTest, SelectionsThatCannotBePinned) {
    toOverlay(Mode::snip);
    // Frame and scale are A's, but no snapshot has id 99. The snip must end with an error rather
    // than cut the selection out of A's image.
    overlay().onSelect(Rect(10, 10, 50, 50), DisplayGeometry{99, Rect(0, 0, 400, 300), Rect(), 1});
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("The selected display is no longer available.")});
    EXPECT_FALSE(snip.isCapturing());

    // Too small to cut a pixel: nothing is shown and nothing remembered.
    errors.clear();
    // Set up before the selection, so that the message written while it is handled is recorded.
    test::LogRecorder log("com.brellin.tarnwick.capture");
    toOverlay(Mode::snip);
    // At scale 1 this is 0.4 of a pixel each way. It ends the snip without an error for the user,
    // so the log is the only place that tells why no pin appeared.
    overlay().onSelect(Rect(10, 10, 0.4, 0.4), a);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(floats.pins_.empty());
    EXPECT_FALSE(lastRegion());
    EXPECT_EQ(sound.shutters, 0);
    EXPECT_FALSE(snip.isCapturing());
    EXPECT_TRUE(log.contains(QStringLiteral("Selection too small to pin")));
}

// Done in scrolling mode, so the empty list shows that cancelling hands nothing to that callback
// either.
TEST_F(SnipCoordinatorTest, CancellingTheOverlayEndsTheSnipQuietly) {
    toOverlay(Mode::scrolling);
    overlay().onCancel();
    EXPECT_FALSE(snip.isCapturing());
    EXPECT_FALSE(snip.hasOverlay());
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(scrolled.empty());
    EXPECT_EQ(sound.shutters, 0);
}

// Frames are in desktop space, where y grows downwards, unlike the model's rectangles. The name
// may be left empty, as it is for many windows here.
ListedWindow listed(std::uint32_t id, QRect frame, std::int64_t pid, QString cls, QString name = {}) {
    ListedWindow w;
    w.id = id;
    w.frame = frame;
    w.pid = pid;
    w.className = std::move(cls);
    w.name = std::move(name);
    return w;
}

TEST_F(SnipCoordinatorTest, ALiveClickPinsTheWindowUnderThePointer) {
    // Desktop space: the primary display is 1000 x 1000 at the origin, so
    // model y = 1000 − desktop y. A's model frame spans desktop y 700 … 1000.
    const std::int64_t ownPid = QCoreApplication::applicationPid();
    // What marks this window as ours is the process id, not the class name.
    ListedWindow ownPin = listed(5, QRect(0, 700, 100, 100), ownPid, QStringLiteral("Tarnwick"));
    // Reaches from A onto B: desktop x 300 … 500.
    ListedWindow editor =
        listed(7, QRect(300, 750, 200, 100), 31, QStringLiteral("Editor"), QStringLiteral("notes.txt"));
    ListedWindow behind = listed(9, QRect(0, 650, 400, 350), 32, QString());
    // Front to back: where several windows lie under the pointer, the first one that is not ours
    // is picked.
    windows.windows = {ownPin, editor, behind};

    // Over our own pin: the window behind it.
    toOverlay(Mode::live);
    // Model (50, 250) is desktop (50, 750). That is inside our own pin, which is passed over, and
    // inside the window behind it, but left of the editor.
    overlay().onClick(Point(50, 250), a);
    ASSERT_EQ(floats.pins_.size(), 1u);
    ASSERT_TRUE(floats.pins_[0].source);
    const auto* w = floats.pins_[0].source->asWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->id, 9u);
    // With neither a class nor a name to go by, the title falls back to a fixed word.
    EXPECT_EQ(w->title, QStringLiteral("Window"));

    // On the part of the editor over A: the pin shows that part only, the
    // source keeps the whole frame.
    floats.pins_.clear();
    toOverlay(Mode::live);
    // Model (350, 200) is desktop (350, 800), inside both the editor and the window behind it; the
    // editor wins because it comes first.
    overlay().onClick(Point(350, 200), a);
    ASSERT_EQ(floats.pins_.size(), 1u);
    const Pin& pin = floats.pins_[0];
    // Read anew from the new pin, since the one it was taken from before went away with the clear.
    w = pin.source->asWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->id, 7u);
    EXPECT_EQ(w->title, QStringLiteral("Editor — notes.txt"));
    // The frame is turned into model space: its bottom edge is 1000 - (750 + 100) = 150, with x
    // and size unchanged.
    EXPECT_EQ(w->frame, Rect(300, 150, 200, 100));
    // A ends at x = 400, so 100 of the editor's 200 points remain. Their top is 250, 50 points
    // under A's top, which gives pixel row 50 in the crop below.
    EXPECT_EQ(pin.selection, Rect(300, 150, 100, 100));
    EXPECT_EQ(pin.image, imageA.copy(300, 50, 100, 100));
    EXPECT_EQ(sound.shutters, 2);
    EXPECT_EQ(lastRegion(), std::nullopt) << "a window pick is not a region to repeat";

    // Only the desktop under the pointer.
    floats.pins_.clear();
    windows.windows = {ownPin};
    toOverlay(Mode::live);
    // Our own pin is the only window listed and it is not under this point, so the click finds
    // nothing and ends the snip with a hint.
    overlay().onClick(Point(350, 200), a);
    EXPECT_TRUE(floats.pins_.empty());
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral(
                          "No window is under the pointer. Drag to select a live region instead.")});
    EXPECT_FALSE(snip.isCapturing());
}

TEST_F(SnipCoordinatorTest, ALiveClickOnAWindowOutsideTheClickedDisplayCannotBeCaptured) {
    // The window lies on B only, but the click reports A (the display
    // changed under it): there is nothing of it on A to cut.
    windows.windows = {listed(7, QRect(420, 750, 100, 100), 31, QStringLiteral("Editor"))};
    toOverlay(Mode::live);
    // The point is desktop (450, 800), inside the window, so one is found. Its model frame starts
    // at x = 420 while A ends at 400, so nothing is left after clipping. The message therefore
    // differs from the one for a click on bare desktop.
    overlay().onClick(Point(450, 200), a);
    EXPECT_TRUE(floats.pins_.empty());
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("That window could not be captured.")});
}

TEST_F(SnipCoordinatorTest, CountdownStartsFromTheRoundedSeconds) {
    struct Case {
        double seconds;
        int start;
    };
    // Halves round up (2.5 gives 3, 2.49 gives 2) and the result is kept between 1 and 86400. NaN
    // and the infinities have to be settled before the conversion to int, which is undefined for
    // them; NaN counts as the minimum.
    const Case cases[] = {{3, 3},
                          {0.4, 1},
                          {2.5, 3},
                          {2.49, 2},
                          {-2, 1},
                          {0, 1},
                          {std::nan(""), 1},
                          {std::numeric_limits<double>::infinity(), 86400},
                          {-std::numeric_limits<double>::infinity(), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(SnipCoordinator::countdownStart(c.seconds), c.start);
    }
}

TEST_F(SnipCoordinatorTest, ADelayedSnipCountsDownThenCaptures) {
    snip.beginDelayed(3);
    EXPECT_TRUE(snip.isCapturing());
    EXPECT_TRUE(snip.isCountingDown());
    EXPECT_EQ(hud.message(), QStringLiteral("Snip in 3…"));
    // The steps add up to 0.99, 1.01, 1.99, 2.01 and 2.98 s, so each change of the text is caught
    // just before and just after a whole second. The last one stays short of 3 s, where the
    // capture starts.
    const std::pair<double, const char*> steps[] = {{0.99, "Snip in 3…"},
                                                    {0.02, "Snip in 2…"},
                                                    {0.98, "Snip in 2…"},
                                                    {0.02, "Snip in 1…"},
                                                    {0.97, "Snip in 1…"}};
    for (const auto& [dt, message] : steps) {
        clock.advance(dt);
        EXPECT_EQ(hud.message(), QString::fromUtf8(message)) << clock.now();
        EXPECT_TRUE(capture.displaysCalls.empty()) << clock.now();
    }
    clock.advance(0.02);  // 3 s
    ASSERT_EQ(capture.displaysCalls.size(), 1u);
    // The capture's toast has its usual delay after a countdown too, so its text is checked only
    // once that has passed.
    clock.advance(kToastDelay);
    EXPECT_EQ(hud.message(), QStringLiteral("Capturing…"));
    EXPECT_TRUE(snip.isCapturing());
    EXPECT_FALSE(snip.isCountingDown());
    capture.answerDisplays(0, snapshots());
    EXPECT_EQ(overlays.size(), 1u);

    // Under a second counts once from 1.
    overlay().onCancel();
    // 0.4 rounds to 0 and is raised to 1, so the snip still waits one full second.
    snip.beginDelayed(0.4);
    EXPECT_EQ(hud.message(), QStringLiteral("Snip in 1…"));
    clock.advance(1.0);
    EXPECT_EQ(capture.displaysCalls.size(), 2u);
}

TEST_F(SnipCoordinatorTest, DuringTheCountdownTheSameRequestStopsItAndASnipStartsAtOnce) {
    snip.beginDelayed(3);
    clock.advance(1.5);
    // The same request again acts as a toggle and stops the countdown instead of restarting it.
    snip.beginDelayed(3);
    EXPECT_FALSE(snip.isCapturing());
    EXPECT_FALSE(toastShowing());
    // Longer than the countdown had left, so a tick that was still scheduled would have started a
    // capture by now.
    clock.advance(5);
    EXPECT_TRUE(capture.displaysCalls.empty());

    snip.beginDelayed(3);
    clock.advance(1.5);
    // Unlike a repeated delayed request, begin() does not switch the countdown off and stop there:
    // it replaces it with an immediate snip in the mode asked for.
    snip.begin(Mode::live);
    ASSERT_EQ(capture.displaysCalls.size(), 1u) << "snips at once";
    clock.advance(kToastDelay);
    EXPECT_EQ(hud.message(), QStringLiteral("Starting live pin…"));
    EXPECT_TRUE(snip.isCapturing());
    // The old countdown had 1.5 s left. If it still ran, its end would call for another snip and
    // so disturb this one.
    clock.advance(5);
    EXPECT_EQ(capture.displaysCalls.size(), 1u) << "the countdown is over for good";
    EXPECT_EQ(snip.mode(), Mode::live);

    // Cancel ends a countdown silently.
    snip.cancel();
    snip.beginDelayed(2);
    snip.cancel();
    clock.advance(5);
    EXPECT_EQ(capture.displaysCalls.size(), 1u);
    EXPECT_FALSE(snip.isCapturing());
}

TEST_F(SnipCoordinatorTest, ADelayedSnipNeedsTheGrantButNotTheRelaunchAnswer) {
    probe.screenRecording = false;
    // The grant is checked when the countdown is requested, so nobody waits three seconds only to
    // be refused.
    snip.beginDelayed(3);
    EXPECT_EQ(permissionRequests, 1);
    EXPECT_FALSE(snip.isCapturing());
    EXPECT_FALSE(snip.isCountingDown());

    probe.screenRecording = true;  // now needs a relaunch
    // Placed now but used at the end of the countdown: the relaunch question belongs to the snip
    // itself, not to the request for a delay.
    presenter.responses = {Alert::kSecondButton};
    snip.beginDelayed(1);
    EXPECT_TRUE(presenter.shown.empty());
    EXPECT_TRUE(snip.isCountingDown());
    clock.advance(1);
    EXPECT_EQ(presenter.shown.size(), 1u) << "the snip at the end asks";
    EXPECT_EQ(capture.displaysCalls.size(), 1u);
}

TEST_F(SnipCoordinatorTest, ARegionCapturePinsTheRegionWithoutAnOverlay) {
    const CaptureRegion region{b.id, Rect(450, 250, 20, 10)};
    snip.capture(region);
    EXPECT_TRUE(snip.isCapturing());
    clock.advance(kToastDelay);
    EXPECT_EQ(hud.message(), QStringLiteral("Capturing…"));
    ASSERT_EQ(capture.displayCalls.size(), 1u);
    EXPECT_EQ(capture.displayCalls[0].id, b.id);
    // Together with the next step this brackets 8 s counted from the moment the toast appeared: it
    // is there at 7.9 s and gone at 8.1 s.
    clock.advance(7.9);
    EXPECT_TRUE(toastShowing());
    clock.advance(0.2);
    EXPECT_FALSE(toastShowing()) << "the region toast stays 8 s";

    // The toast running out does not end the capture; an answer that comes after it is still
    // pinned.
    capture.answerDisplay(0, DisplaySnapshot{b, imageB});
    EXPECT_FALSE(snip.isCapturing());
    EXPECT_TRUE(overlays.empty());
    ASSERT_EQ(floats.pins_.size(), 1u);
    EXPECT_EQ(floats.pins_[0].image, imageB.copy(100, 80, 40, 20));
    EXPECT_EQ(floats.pins_[0].selection, region.selection);
    EXPECT_FALSE(floats.pins_[0].source);
    EXPECT_EQ(lastRegion(), region);
    EXPECT_EQ(sound.shutters, 1);
}

// Unlike a snip, a region capture leaves out the detail the service gave, so the first case
// expects only the general sentence. The second case is a capture that worked, but whose display
// no longer covers the region.
TEST_F(SnipCoordinatorTest, ARegionCaptureFailsWithTheDescriptionAlone) {
    struct Case {
        CaptureResult<DisplaySnapshot> answer;
        QString message;
    };
    const Case cases[] = {
        {CaptureError::captureFailed(QStringLiteral("The X server went away.")),
         QStringLiteral("The screen could not be captured.")},
        // The display's frame moved away from the region: nothing to cut.
        {DisplaySnapshot{DisplayGeometry{b.id, Rect(2000, 0, 200, 400), Rect(), 2}, imageB},
         QStringLiteral("That window or region is no longer available.")},
    };
    // The centre is (460, 255), to the right of A's edge at 400. With B listed, a failure would
    // lead to a second capture, and the one answer given per case would not be enough.
    displays.setDisplays({a});  // no fallback: B's centre is on no display
    for (const Case& c : cases) {
        errors.clear();
        snip.capture(CaptureRegion{b.id, Rect(450, 250, 20, 10)});
        capture.answerDisplay(capture.displayCalls.size() - 1, c.answer);
        EXPECT_EQ(errors, std::vector<QString>{c.message});
        EXPECT_TRUE(floats.pins_.empty());
        EXPECT_FALSE(snip.isCapturing());
        EXPECT_FALSE(toastShowing());
    }
}

TEST_F(SnipCoordinatorTest, APresetOnADisplayThatIsGone) {
    // B was unplugged; the region's centre now lies on A, which is captured
    // and cut, and the remembered region keeps B's id.
    const CaptureRegion region{b.id, Rect(100, 100, 40, 30)};
    displays.setDisplays({a});
    snip.capture(region);
    // The first request still goes to the display the region names. Only its failure starts the
    // search for one that shows the centre, here (120, 115) on A.
    capture.answerDisplay(0, CaptureError::noDisplays());
    ASSERT_EQ(capture.displayCalls.size(), 2u);
    EXPECT_EQ(capture.displayCalls[1].id, a.id);
    capture.answerDisplay(1, DisplaySnapshot{a, imageA});
    ASSERT_EQ(floats.pins_.size(), 1u);
    // The region's top is 100 + 30 = 130, which is 170 points under A's top at 300.
    EXPECT_EQ(floats.pins_[0].image, imageA.copy(100, 170, 40, 30));
    EXPECT_EQ(floats.pins_[0].display, a);
    // Keeping B's id means the preset goes back to B once that display is connected again.
    EXPECT_EQ(lastRegion(), region);

    // Nothing shows the centre: the first failure is reported.
    errors.clear();
    floats.pins_.clear();
    snip.capture(CaptureRegion{b.id, Rect(5000, 5000, 40, 30)});
    capture.answerDisplay(2, CaptureError::noDisplays());
    // Still three calls, two from the first capture and one from this: with no display under the
    // centre (5020, 5015) there is no second attempt.
    EXPECT_EQ(capture.displayCalls.size(), 3u);
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("No displays are available to capture.")});
    EXPECT_TRUE(floats.pins_.empty());
}

TEST_F(SnipCoordinatorTest, ACancelledRegionCaptureShowsNothingAndLeavesANewerSnipAlone) {
    snip.capture(CaptureRegion{a.id, Rect(10, 10, 50, 50)});
    snip.cancel();
    EXPECT_FALSE(toastShowing());
    EXPECT_FALSE(snip.isCapturing());

    snip.begin(Mode::snip);
    // Answers the cancelled region capture while the newer snip waits for its own displays. The
    // two kinds of request share the coordinator's state, so a late answer of one must not end the
    // other.
    capture.answerDisplay(0, DisplaySnapshot{a, imageA});
    EXPECT_TRUE(floats.pins_.empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(snip.isCapturing()) << "the late region result must not end the newer snip";
    clock.advance(kToastDelay);
    EXPECT_EQ(hud.message(), QStringLiteral("Capturing…"));
    EXPECT_TRUE(toastShowing());
}

TEST_F(SnipCoordinatorTest, RepeatingTheLastSnip) {
    // Nothing is remembered yet, so this reports an error instead of starting a capture.
    snip.repeatLastSnip();
    EXPECT_EQ(errors, std::vector<QString>{
                          QStringLiteral("There is no previous snip to repeat yet. Take a snip first.")});
    EXPECT_TRUE(capture.displayCalls.empty());

    // After a scrolling screenshot the repeat makes an ordinary pin.
    toOverlay(Mode::scrolling);
    const Rect selection(10, 200, 50, 40);
    overlay().onSelect(selection, a);
    ASSERT_EQ(scrolled.size(), 1u);

    // While a snip is under way it is ignored, toast and all.
    toOverlay(Mode::snip);
    // Hidden by hand first, so that a toast seen after the repeat could only have come from the
    // repeat.
    hud.hide();
    snip.repeatLastSnip();
    EXPECT_TRUE(capture.displayCalls.empty());
    EXPECT_FALSE(toastShowing());
    overlay().onCancel();

    snip.repeatLastSnip();
    // Exactly one call, so the two earlier repeats, the one with nothing to repeat and the one
    // during a snip, requested nothing.
    ASSERT_EQ(capture.displayCalls.size(), 1u);
    capture.answerDisplay(0, DisplaySnapshot{a, imageA});
    ASSERT_EQ(floats.pins_.size(), 1u);
    EXPECT_EQ(floats.pins_[0].image, imageA.copy(10, 60, 50, 40));
    // Still the one entry from the first snip: the mode is not remembered with the region, so the
    // repeat does not reach the scrolling callback.
    EXPECT_EQ(scrolled.size(), 1u);
}

TEST_F(SnipCoordinatorTest, SavingTheLastSnipAsAPreset) {
    // Without a remembered region there is nothing to save, whatever the name, and the presets
    // stay untouched.
    EXPECT_EQ(snip.saveLastSnipAsPreset(QStringLiteral("Anything")), std::nullopt);
    EXPECT_TRUE(settings.settings().capture.presets.empty());

    const CaptureRegion region{a.id, Rect(10, 20, 30, 40)};
    AppSettings s = settings.settings();
    s.capture.lastRegion = region;
    settings.setSettings(s);

    // White space around a name is removed, newlines and tabs included, and a name with nothing
    // left gets the default. The same name twice is allowed: each save adds a preset, told apart
    // by its id.
    const std::pair<QString, QString> names[] = {
        {QStringLiteral("   "), QStringLiteral("Capture Preset")},
        {QStringLiteral("\n Chart \t"), QStringLiteral("Chart")},
        {QStringLiteral("Chart"), QStringLiteral("Chart")},
    };
    for (const auto& [typed, saved] : names) {
        const std::optional<CapturePreset> preset = snip.saveLastSnipAsPreset(typed);
        ASSERT_TRUE(preset);
        EXPECT_EQ(preset->name, saved);
        EXPECT_EQ(preset->region, region);
        EXPECT_FALSE(preset->id.isNull());
    }
    const std::vector<CapturePreset>& presets = settings.settings().capture.presets;
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[1].name, presets[2].name);
    EXPECT_NE(presets[1].id, presets[2].id);
    EXPECT_EQ(presets[0].name, QStringLiteral("Capture Preset"));
}

// A snip lends the overlay's windows to its capture and ends the lending
// once the capture answered, after the overlay took what it uses; so too for
// a failed capture and for one that answers after the snip was cancelled
// (its windows may be on the screen by then).
class SnipCoordinatorShadeTest : public SnipCoordinatorTest {
protected:
    // One end of a lending. The number of overlays at that moment is kept because the order
    // matters: by the end of the test it could no longer be told whether the overlay came first.
    struct Ended {
        std::shared_ptr<GrabShade> shade;
        std::size_t overlaysThen;
    };
    // Holding the shades here keeps them alive, so comparing pointers identifies a lending
    // reliably; a freed one's address could be used again. These lists stand before the
    // coordinator whose callbacks write to them.
    std::vector<std::shared_ptr<GrabShade>> lent;
    std::vector<bool> lentForWindowClicks;
    std::vector<Ended> ended;
    // A second coordinator on the same fakes, with the two lending callbacks filled in. The
    // inherited snip stays idle in these tests, so the calls and overlays recorded are this one's.
    SnipCoordinator shaded{
        SnipCoordinator::Services{settings, permissions, dialogs, capture, &floats, displays, hud, clock,
                                  makeOverlay(), windows, sound, [] { return std::vector<std::uint32_t>{}; },
                                  [this](bool windowClicks) {
                                      lentForWindowClicks.push_back(windowClicks);
                                      // emplace_back returns the new element, and the lambda hands
                                      // out a copy of that pointer, so the list and the
                                      // coordinator share one shade.
                                      return lent.emplace_back(std::make_shared<GrabShade>());
                                  },
                                  [this](const std::shared_ptr<GrabShade>& s) {
                                      // Runs at the moment the lending ends, so overlays.size()
                                      // tells whether the overlay was already made.
                                      ended.push_back({s, overlays.size()});
                                  }}};
};

TEST_F(SnipCoordinatorShadeTest, TheOverlaysWindowsAreLentToTheCaptureUntilItAnswers) {
    shaded.begin(Mode::snip);
    ASSERT_EQ(lent.size(), 1u);
    ASSERT_EQ(capture.shades.size(), 1u);
    // The same object, not an equal one: the capture must work on the very windows that the
    // overlay lent.
    EXPECT_EQ(capture.shades[0], lent[0]);
    EXPECT_TRUE(ended.empty());
    capture.answerDisplays(0, snapshots());
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].shade, lent[0]);
    EXPECT_EQ(ended[0].overlaysThen, 1u) << "ended before the overlay took its windows";
    shaded.cancel();

    // Failed.
    shaded.begin(Mode::snip);
    capture.answerDisplays(1, CaptureError::captureFailed(QStringLiteral("gone")));
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[1].shade, lent[1]);

    // Cancelled, answered late: nothing shows, the lending still ends.
    shaded.begin(Mode::live);
    shaded.cancel();
    // Cancelling ends the snip but not the lending, which waits for the capture's answer.
    EXPECT_EQ(ended.size(), 2u) << "the capture may still bring the windows to the screen";
    capture.answerDisplays(2, snapshots());
    ASSERT_EQ(ended.size(), 3u);
    EXPECT_EQ(ended[2].shade, lent[2]);
    // Still the overlay of the first snip; neither the failed capture nor the late answer made
    // another.
    EXPECT_EQ(overlays.size(), 1u);
    // Lent for an overlay that takes window clicks (its hint says so) only
    // for a live pin.
    EXPECT_EQ(lentForWindowClicks, (std::vector<bool>{false, false, true}));
}

}  // namespace
}  // namespace tolva
