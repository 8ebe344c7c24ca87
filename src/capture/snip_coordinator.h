#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>

#include "capture/i_selection_overlay.h"
#include "common/capture_result.h"
#include "common/display_snapshot.h"
#include "common/i_snip_coordinator.h"
#include "common/pickable_window.h"
#include "common/selection_overlay_holder.h"
#include "core/capture_preset.h"
#include "core/capture_region.h"
#include "platform/scheduler.h"
#include "platform/screen_grabber.h"

namespace tolva {

class Dialogs;
class HUD;
class IDisplayList;
class IFloatController;
class IScreenCaptureService;
class ISoundPlayer;
struct LivePinSource;
class IWindowList;
class PermissionsService;
class SettingsStore;

// Runs a snip from the request to its pin: the screen-reading grant, the
// frozen displays under the selection overlay, the crop, and the pin (a live
// pin in live mode; the first frame of a scrolling screenshot goes back to the
// shell instead). It also runs the delayed snip with its countdown and the
// capture of a remembered region (repeat and presets).
//
// Every start of a display capture, every countdown and every cancel takes a
// new generation; a result or a tick that carries an older one is dropped, so
// nothing late ever changes the state of a newer snip.
class SnipCoordinator final : public QObject, public ISnipCoordinator {
    Q_OBJECT
public:
    struct Services {
        SettingsStore& settings;
        PermissionsService& permissions;
        // Asks whether to capture while a new grant waits for a relaunch.
        Dialogs& dialogs;
        IScreenCaptureService& capture;
        // The pin registry; null while the program has none.
        IFloatController* floats;
        const IDisplayList& displays;
        HUD& hud;
        IScheduler& scheduler;
        ISelectionOverlay::Factory makeOverlay;
        IWindowList& windows;
        ISoundPlayer& sound;
        // Our own visible windows, never picked.
        std::function<std::vector<std::uint32_t>()> ownWindows;
        // The overlay's windows lent to the capture, to be on the screen the
        // moment it is read (see GrabShade), for an overlay that takes window
        // clicks (a live pin's) or not; null or nothing: the overlay shows
        // once the capture is done.
        std::function<std::shared_ptr<GrabShade>(bool allowsWindowClick)> lendShade = {};
        // Called once the capture of a lent shade has answered.
        std::function<void(const std::shared_ptr<GrabShade>&)> endShade = {};
    };

    explicit SnipCoordinator(Services services, QObject* parent = nullptr);
    ~SnipCoordinator() override;

    void begin(Mode mode) override;
    void beginDelayed(double seconds) override;
    void capture(const CaptureRegion& region) override;
    void repeatLastSnip() override;
    void cancel() override;
    std::optional<CapturePreset> saveLastSnipAsPreset(const QString& name) override;
    bool isCapturing() const override { return capturing_; }

    Mode mode() const { return mode_; }
    bool isCountingDown() const { return countdown_.isPending(); }
    bool hasOverlay() const { return overlay_.isHolding(); }

    // The whole seconds a delayed snip counts down from: rounded halves away
    // from zero, at least 1 (a value that is not a number counts as 1).
    static int countdownStart(double seconds);

    static QString countdownMessage(int remaining);

    // How long a capture runs before its toast ("Capturing…") shows. A toast
    // of ours on the screen makes the capture read around it, which costs
    // the display server a copy of every window under it; a capture that is
    // done before this needs no word of progress.
    static constexpr double kCapturingToastDelay = 0.25;

private:
    bool passesScreenRecordingGate();
    void displaysCaptured(std::uint64_t token, CaptureResult<std::vector<DisplaySnapshot>> result);
    void presentOverlay(std::vector<DisplaySnapshot> snapshots);
    // Ends the selection of `overlay` if it is still the current one.
    bool takeOverlay(const ISelectionOverlay* overlay);
    void finish(const Rect& selection, const DisplayGeometry& display,
                const std::vector<DisplaySnapshot>& snapshots);
    void finishLiveWindow(const Point& point, const DisplayGeometry& display,
                          const std::vector<DisplaySnapshot>& snapshots);
    void tick(int remaining, std::uint64_t token);
    void captureDisplayFor(const CaptureRegion& region,
                           std::function<void(CaptureResult<DisplaySnapshot>)> done);
    void regionCaptured(std::uint64_t task, const CaptureRegion& region,
                        CaptureResult<DisplaySnapshot> result);
    void present(const QImage& image, const Rect& selection, const DisplayGeometry& display,
                 const LivePinSource* liveSource);
    void playShutterIfWanted();
    // Shows `message` for `seconds` once the capture has run for
    // kCapturingToastDelay; hiding cancels a toast not shown yet.
    void showCapturingToastSoon(const QString& message, double seconds);
    void hideCapturingToast();
    void reportError(const QString& message);

    Services s_;
    SelectionOverlayHolder overlay_;
    ScheduledTask countdown_;
    ScheduledTask capturingToast_;
    std::uint64_t generation_ = 0;
    // The running region capture; 0 when none (or it was cancelled).
    std::uint64_t regionTask_ = 0;
    std::uint64_t lastRegionTask_ = 0;
    bool capturing_ = false;
    Mode mode_ = Mode::snip;
};

}  // namespace tolva
