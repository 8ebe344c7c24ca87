/*
 * The fixture wires OcrRegionCoordinator to fakes and drives a run by hand. begin() asks for the
 * displays, answerDisplays() opens the overlay, onSelect() starts recognition of the region, and
 * ocr.answer() ends the run in the clipboard and preview or in onError. The fakes hold requests
 * until the test answers them, so a test can cancel or restart between two steps. Requests are
 * answered by index, which lets a test deliver a late answer to an earlier run.
 */
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "common/i_ocr_text_preview_controller.h"
#include "fakes/fake_capture_service.h"
#include "fakes/fake_ocr_service.h"
#include "fakes/fake_permission_stack.h"
#include "fakes/fake_selection_overlay.h"
#include "ocr/ocr_region_coordinator.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_display_list.h"
#include "platform/fake/fake_scheduler.h"
#include "support/hud.h"
#include "support/settings_store.h"

namespace tolva {
namespace {

// The arguments of one show() call, stored by value because show() receives references.
struct Shown {
    QString text;
    QStringList barcodes;
    int seconds;
    std::optional<DisplayGeometry> display;
};

// Dismissals are counted apart from shows because begin() closes the preview even when no run
// follows.
class RecordingPreview final : public IOcrTextPreviewController {
public:
    std::vector<Shown> shown;
    int dismissals = 0;
    void show(const QString& text, const QStringList& barcodes, int seconds,
              const std::optional<DisplayGeometry>& display) override {
        shown.push_back({text, barcodes, seconds, display});
    }
    void dismissImmediately() override { ++dismissals; }
};

// The fakes are bases, so they are constructed before the members; the initialiser of flow already
// uses permissions, dialogs and makeOverlay() from them.
class OcrRegionCoordinatorTest : public ::testing::Test,
                                 protected FakePermissionStack,
                                 protected FakeOverlays {
protected:
    // The body runs after all members are initialised, so it can use a, although a is declared
    // below flow. The text "before" marks an untouched clipboard, and setting it does not count as
    // a write: a later test expects writes() to be 0.
    OcrRegionCoordinatorTest() {
        displays.setDisplays({a});
        flow.onError = [this](const QString& m) { errors.push_back(m); };
        flow.onPermissionRequired = [this] { ++permissionRequests; };
        clipboard.setContents({{QStringLiteral("text/plain"), QByteArray("before")}});
    }

    // Runs a copy-text request up to the recognition of a 100 × 50 region.
    void toRecognition() {
        // A failed ASSERT in here returns from this helper only; the calling test goes on.
        flow.begin();
        // Taking the newest request lets a test call this helper more than once.
        capture.answerDisplays(capture.displaysCalls.size() - 1, std::vector<DisplaySnapshot>{{a, screen}});
        ASSERT_TRUE(flow.hasOverlay());
        lastOverlay->onSelect(Rect(10, 20, 100, 50), a);
        ASSERT_TRUE(flow.isRecognizing());
    }
    // Settings are replaced as a whole, so the current ones are read first to keep the other
    // values.
    void setAutoDismiss(std::int64_t seconds) {
        AppSettings s = settings.settings();
        s.capture.ocrPreviewAutoDismissSeconds = seconds;
        settings.setSettings(s);
    }

    // Members are built in the order of declaration: clock and defaults must precede settings, and
    // the services must precede flow, which receives them. Destruction runs in reverse, so flow
    // goes before the services it was given.
    FakeScheduler clock;
    FakeDefaultsStore defaults;
    SettingsStore settings{defaults, clock};
    FakeCaptureService capture;
    FakeOcrService ocr;
    RecordingPreview preview;
    HUD hud{clock, [] { return false; }, [] { return QPoint(10, 10); }};
    FakeClipboard clipboard;
    FakeDisplayList displays;
    OcrRegionCoordinator flow{OcrRegionCoordinator::Services{
        settings, permissions, dialogs, capture, ocr, preview, hud, clipboard, displays, makeOverlay()}};

    DisplayGeometry a{7, Rect(0, 0, 400, 300), Rect(0, 0, 400, 280), 2};
    // The image matches the display: 400 × 300 at scale 2 is 800 × 600 pixels. A new QImage has
    // uninitialised pixels, so it is filled before use.
    QImage screen = [] {
        QImage i(800, 600, QImage::Format_RGB32);
        i.fill(Qt::white);
        return i;
    }();
    std::vector<QString> errors;
    int permissionRequests = 0;
};

// The one complete run, checked after each step so that a failure shows which step broke.
TEST_F(OcrRegionCoordinatorTest, RegionGoesThroughOverlayRecognitionClipboardAndPreview) {
    setAutoDismiss(5);
    flow.begin();
    EXPECT_EQ(preview.dismissals, 1) << "an open preview closes first";
    EXPECT_EQ(hud.message(), QStringLiteral("Capturing\u2026"));
    ASSERT_EQ(capture.displaysCalls.size(), 1u);
    capture.answerDisplays(0, std::vector<DisplaySnapshot>{{a, screen}});
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_FALSE(overlays[0].allowsWindowClick);
    EXPECT_EQ(overlays[0].presents, 1);

    lastOverlay->onSelect(Rect(10, 20, 100, 50), a);
    // Capturing ends with the selection, although the run goes on: recognition is a separate
    // state, read through isRecognizing().
    EXPECT_FALSE(flow.isCapturing());
    EXPECT_EQ(hud.message(), QStringLiteral("Recognizing text\u2026"));
    ASSERT_EQ(ocr.calls.size(), 1u);
    // The selected 100 × 50 region doubles in both directions.
    EXPECT_EQ(ocr.calls[0].image.size(), QSize(200, 100)) << "the region's pixels at scale 2";

    ASSERT_TRUE(hud.isOnScreen());
    ocr.answer(
        0, OcrResult{QStringLiteral("Hello"), {QStringLiteral("https://b.example"), QStringLiteral("z")}});
    EXPECT_FALSE(hud.isOnScreen()) << "the toast is gone when the preview shows, not fading beside it";
    EXPECT_EQ(clipboard.text(), QStringLiteral("Hello")) << "the text only, never a barcode beside it";
    ASSERT_EQ(preview.shown.size(), 1u);
    EXPECT_EQ(preview.shown[0].text, QStringLiteral("Hello"));
    EXPECT_EQ(preview.shown[0].barcodes.size(), 2);
    EXPECT_EQ(preview.shown[0].seconds, 5);
    ASSERT_TRUE(preview.shown[0].display.has_value());
    EXPECT_EQ(preview.shown[0].display->id, a.id);
    // A hide still pending could later remove a toast that belongs to another run.
    EXPECT_FALSE(hud.hasPendingHide());
    EXPECT_TRUE(errors.empty());
}

// The clipboard gets a single payload, but the preview still receives the full list.
TEST_F(OcrRegionCoordinatorTest, OnlyBarcodesPutTheFirstPayloadOnTheClipboard) {
    toRecognition();
    ocr.answer(0, OcrResult{QString(), {QStringLiteral("alpha"), QStringLiteral("beta")}});
    EXPECT_EQ(clipboard.text(), QStringLiteral("alpha"));
    ASSERT_EQ(preview.shown.size(), 1u);
    EXPECT_TRUE(preview.shown[0].text.isEmpty());
    EXPECT_EQ(preview.shown[0].barcodes, (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
}

// Each run makes its own recognition request, so the second failure answers index 1. An
// unavailable engine adds its detail after a blank line.
TEST_F(OcrRegionCoordinatorTest, FailuresAreReportedAndLeaveTheClipboardAlone) {
    toRecognition();
    ocr.answer(0, OcrError::noText());
    toRecognition();
    ocr.answer(1, OcrError::engineUnavailable(QStringLiteral("The data is missing.")));
    EXPECT_EQ(errors, (std::vector<QString>{
                          QStringLiteral("No text or barcode was found in this selection."),
                          QStringLiteral("Text recognition is not available.\n\nThe data is missing.")}));
    EXPECT_EQ(clipboard.text(), QStringLiteral("before"));
    // The contents alone would not reveal a write that put the same text back, so the writes are
    // counted as well.
    EXPECT_EQ(clipboard.writes(), 0);
    EXPECT_TRUE(preview.shown.empty());
}

TEST_F(OcrRegionCoordinatorTest, LateResultsOfACancelledOrReplacedRunAreHarmless) {
    // A recognition overtaken by a new request.
    toRecognition();
    // During recognition begin() starts a new run at once, unlike during selection, where it only
    // ends the current one.
    flow.begin();
    EXPECT_TRUE(flow.isCapturing());
    ocr.answer(0, OcrResult{QStringLiteral("stale"), {}});
    EXPECT_EQ(clipboard.writes(), 0);
    EXPECT_TRUE(preview.shown.empty());
    EXPECT_EQ(hud.message(), QStringLiteral("Capturing\u2026"))
        << "the stale answer hides no toast of the new run";

    // A capture cancelled before it answered.
    flow.cancel();
    // The cancelled request is the newest one. Its answer still arrives, but must not open an
    // overlay.
    capture.answerDisplays(capture.displaysCalls.size() - 1, std::vector<DisplaySnapshot>{{a, screen}});
    EXPECT_FALSE(flow.hasOverlay());

    // A recognition cancelled before it answered.
    toRecognition();
    flow.cancel();
    // The newest recognition belongs to the run just cancelled, so its text must reach neither the
    // clipboard nor the preview.
    ocr.answer(ocr.calls.size() - 1, OcrResult{QStringLiteral("late"), {}});
    EXPECT_EQ(clipboard.writes(), 0);
    EXPECT_TRUE(preview.shown.empty());
    EXPECT_TRUE(errors.empty());
}

// While the overlay is open, begin() acts as a switch and closes it without asking for a capture.
// The next begin() therefore makes the second request, answered as index 1.
TEST_F(OcrRegionCoordinatorTest, ASecondRequestWhileSelectingEndsTheRunAndEscapeSaysNothing) {
    flow.begin();
    capture.answerDisplays(0, std::vector<DisplaySnapshot>{{a, screen}});
    flow.begin();
    EXPECT_FALSE(flow.isCapturing());
    EXPECT_FALSE(flow.hasOverlay());
    EXPECT_GE(overlays[0].dismissals, 1);
    EXPECT_EQ(capture.displaysCalls.size(), 1u) << "the second press only ends the run";

    flow.begin();
    capture.answerDisplays(1, std::vector<DisplaySnapshot>{{a, screen}});
    // Leaving the overlay is a normal end: no error, no recognition and no toast waiting to be
    // hidden.
    lastOverlay->onCancel();
    EXPECT_FALSE(flow.isCapturing());
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(ocr.calls.empty());
    EXPECT_FALSE(hud.hasPendingHide());
}

// Three ways a run can stop early, in one fixture: the error count and request indexes carry on
// from step to step.
TEST_F(OcrRegionCoordinatorTest, GateCaptureFailureAndVanishedDisplay) {
    flow.begin();
    // A successful answer with an empty list is still a failure and is reported as the noDisplays
    // error.
    capture.answerDisplays(0, std::vector<DisplaySnapshot>{});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], CaptureError::noDisplays().errorDescription());

    flow.begin();
    capture.answerDisplays(1, std::vector<DisplaySnapshot>{{a, screen}});
    DisplayGeometry gone = a;
    // Only display 7 takes part in this run, so a selection on 99 matches nothing and must be
    // reported.
    gone.id = 99;
    lastOverlay->onSelect(Rect(10, 20, 100, 50), gone);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], QStringLiteral("The selected display is no longer available."));

    probe.screenRecording = false;
    // Earlier begin() calls have already raised the counter, so the check compares with its value
    // here.
    const int dismissals = preview.dismissals;
    flow.begin();
    EXPECT_EQ(permissionRequests, 1);
    EXPECT_EQ(preview.dismissals, dismissals + 1) << "the preview closes even when no run starts";
    // Still the two requests from above: without permission begin() stops before it asks for a
    // capture.
    EXPECT_EQ(capture.displaysCalls.size(), 2u);
    EXPECT_FALSE(hud.hasPendingHide());
}

}  // namespace
}  // namespace tolva
