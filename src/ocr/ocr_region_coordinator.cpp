/*
 * Runs one screen-text request as a chain of callbacks: `begin` asks for the displays,
 * `displaysCaptured` puts up the overlay, a selection leads to `finish`, and `recognized` fills
 * the clipboard and preview. `capturing_` spans the request up to the selection, and the
 * generation taken in `begin` travels with both asynchronous calls so that their answers can be
 * matched. Failures end at `reportError`.
 */
#include "ocr/ocr_region_coordinator.h"

#include "common/capture_gate.h"
#include "common/capture_log.h"
#include "common/i_ocr_service.h"
#include "common/i_ocr_text_preview_controller.h"
#include "common/i_screen_capture_service.h"
#include "platform/clipboard.h"
#include "platform/display_list.h"
#include "support/dialogs.h"
#include "support/hud.h"
#include "support/permissions_service.h"
#include "support/settings_store.h"

namespace tolva {

namespace {

constexpr double kFade = 0.18;
// Both toasts are normally taken down sooner, by the answer they wait for.
constexpr double kCaptureToastSeconds = 10;
constexpr double kRecognizeToastSeconds = 120;

}  // namespace

OcrRegionCoordinator::OcrRegionCoordinator(Services services, QObject* parent)
    : QObject(parent), s_(std::move(services)), overlay_(this) {}

OcrRegionCoordinator::~OcrRegionCoordinator() = default;

bool OcrRegionCoordinator::passesScreenRecordingGate() {
    return CaptureGate::passes(s_.permissions, s_.dialogs, onPermissionRequired);
}

void OcrRegionCoordinator::begin() {
    // A second request during capture or selection works as a cancel. During recognition
    // `capturing_` is already false, so a request then starts a new run, and its new generation
    // makes the older answer stale.
    if (capturing_) {
        cancel();
        return;
    }
    // Gone even when no run starts.
    s_.preview.dismissImmediately();
    if (!passesScreenRecordingGate()) return;

    capturing_ = true;
    const std::uint64_t token = ++generation_;
    s_.hud.show(QStringLiteral("Capturing\u2026"), kCaptureToastSeconds, kFade);
    s_.capture.captureDisplays(this, [this, token](CaptureResult<std::vector<DisplaySnapshot>> result) {
        displaysCaptured(token, std::move(result));
    });
}

void OcrRegionCoordinator::displaysCaptured(std::uint64_t token,
                                            CaptureResult<std::vector<DisplaySnapshot>> result) {
    const std::optional<CaptureError> failure = CaptureGate::failureOf(result);

    if (!failure) {
        if (!capturing_ || generation_ != token) return;
        CaptureGate::captureWorked(s_.permissions);
        s_.hud.hide();
        presentOverlay(std::move(result.value()));
        return;
    }
    // A stale failure leaves without touching `capturing_` or the toast, which may belong to a
    // newer run.
    if (generation_ != token) return;
    capturing_ = false;
    s_.hud.hide();
    qCCritical(captureLog, "OCR capture failed: %s", qUtf8Printable(failure->errorDescription()));
    reportError(CaptureGate::failureMessage(*failure));
}

void OcrRegionCoordinator::presentOverlay(std::vector<DisplaySnapshot> snapshots) {
    // The factory gets the snapshots first, since the next line moves them away. Behind a shared
    // pointer the selection callback can be copied without copying them.
    ISelectionOverlay* overlay = overlay_.hold(s_.makeOverlay(snapshots, false));
    const auto kept = std::make_shared<const std::vector<DisplaySnapshot>>(std::move(snapshots));
    overlay->onSelect = [this, overlay, kept](const Rect& selection, const DisplayGeometry& display) {
        if (takeOverlay(overlay)) finish(selection, display, *kept);
    };
    overlay->onCancel = [this, overlay] { takeOverlay(overlay); };
    overlay->present();
}

// Ends the selection stage. False when the holder does not release this overlay, and the caller
// then leaves the run's state alone.
bool OcrRegionCoordinator::takeOverlay(const ISelectionOverlay* overlay) {
    if (!overlay_.release(overlay)) return false;
    capturing_ = false;
    return true;
}

void OcrRegionCoordinator::finish(const Rect& selection, const DisplayGeometry& display,
                                  const std::vector<DisplaySnapshot>& snapshots) {
    std::optional<QImage> image =
        CaptureGate::cutSelection(snapshots, selection, display, "recognize text",
                                  [this](const QString& message) { reportError(message); });
    if (!image) return;
    // The recogniser reads the text's size from the pixels per point.
    if (display.scale > 0) image->setDevicePixelRatio(display.scale);
    s_.hud.show(QStringLiteral("Recognizing text\u2026"), kRecognizeToastSeconds, kFade);
    const std::uint64_t token = generation_;
    // A new receiver for each read: destroying it, here or in `cancel`, is enough for `OcrService`
    // to drop the answer, as it holds the receiver through a guard.
    recognition_ = std::make_unique<QObject>();
    recognizing_ = true;
    s_.ocr.recognizeTextAndBarcodes(*image, recognition_.get(),
                                    [this, token, display](OcrOutcome<OcrResult> outcome) {
                                        recognized(token, display, std::move(outcome));
                                    });
}

void OcrRegionCoordinator::recognized(std::uint64_t token, const DisplayGeometry& display,
                                      OcrOutcome<OcrResult> outcome) {
    if (generation_ != token) return;
    recognizing_ = false;
    // The answer takes the toast's place at once: without a compositor a
    // fade is the toast left standing beside the preview.
    s_.hud.hideNow();
    if (!outcome) {
        QString message = outcome.error().message();
        if (const std::optional<QString> reason = outcome.error().failureReason())
            message += QStringLiteral("\n\n") + *reason;
        reportError(message);
        return;
    }
    const OcrResult& result = outcome.value();
    // One string only, even for several codes; the preview lists them all.
    const QString copied = !result.text.isEmpty()       ? result.text
                           : !result.barcodes.isEmpty() ? result.barcodes.first()
                                                        : QString();
    s_.clipboard.setText(copied);
    // The display is looked up again, as it may have gone since the capture; the preview then gets
    // an empty value.
    const std::optional<DisplayGeometry> screen = s_.displays.display(display.id);
    // Clamping in 64 bits before the cast keeps the number in `int` range: -5 becomes 0 and 100000
    // becomes 86400.
    const int seconds = int(std::clamp<std::int64_t>(
        s_.settings.settings().capture.ocrPreviewAutoDismissSeconds, 0, 24 * 60 * 60));
    s_.preview.show(result.text, result.barcodes, seconds, screen);
}

void OcrRegionCoordinator::cancel() {
    ++generation_;
    recognition_.reset();
    recognizing_ = false;
    overlay_.releaseAny();
    capturing_ = false;
    s_.hud.hide();
}

void OcrRegionCoordinator::reportError(const QString& message) {
    // Works on a copy, so a handler that replaces `onError` does not destroy itself while it runs;
    // without a handler the message goes nowhere.
    if (auto error = onError) error(message);
}

}  // namespace tolva
