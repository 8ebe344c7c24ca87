#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QObject>

#include "common/capture_result.h"
#include "common/display_snapshot.h"
#include "common/i_ocr_region_coordinator.h"
#include "common/i_selection_overlay.h"
#include "common/ocr_result.h"
#include "common/selection_overlay_holder.h"

namespace tolva {

class Dialogs;
class HUD;
class IClipboard;
class IDisplayList;
class IOcrService;
class IOcrTextPreviewController;
class IScreenCaptureService;
class PermissionsService;
class SettingsStore;

// "Copy Text from Screen" from the request to its result: the screen-reading
// grant, the frozen displays under the selection overlay, the crop, the
// recognition, the clipboard and the corner preview.
//
// Every start and every cancel takes a new generation; a capture or a
// recognition that answers under an older one is dropped, so a late result
// never reaches the clipboard, the preview or a toast.
class OcrRegionCoordinator final : public QObject, public IOcrRegionCoordinator {
    Q_OBJECT
public:
    struct Services {
        SettingsStore& settings;
        PermissionsService& permissions;
        Dialogs& dialogs;
        IScreenCaptureService& capture;
        IOcrService& ocr;
        IOcrTextPreviewController& preview;
        HUD& hud;
        IClipboard& clipboard;
        const IDisplayList& displays;
        ISelectionOverlay::Factory makeOverlay;
    };

    explicit OcrRegionCoordinator(Services services, QObject* parent = nullptr);
    ~OcrRegionCoordinator() override;

    void begin() override;
    void cancel() override;

    bool isCapturing() const { return capturing_; }
    bool isRecognizing() const { return recognizing_; }
    bool hasOverlay() const { return overlay_.isHolding(); }

private:
    bool passesScreenRecordingGate();
    void displaysCaptured(std::uint64_t token, CaptureResult<std::vector<DisplaySnapshot>> result);
    void presentOverlay(std::vector<DisplaySnapshot> snapshots);
    bool takeOverlay(const ISelectionOverlay* overlay);
    void finish(const Rect& selection, const DisplayGeometry& display,
                const std::vector<DisplaySnapshot>& snapshots);
    void recognized(std::uint64_t token, const DisplayGeometry& display, OcrOutcome<OcrResult> outcome);
    void reportError(const QString& message);

    Services s_;
    SelectionOverlayHolder overlay_;
    // Answers of the recognition go to this object; replacing it drops the
    // answer of a recognition that was cancelled.
    std::unique_ptr<QObject> recognition_;
    std::uint64_t generation_ = 0;
    bool capturing_ = false;
    bool recognizing_ = false;
};

}  // namespace tolva
