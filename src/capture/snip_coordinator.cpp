/*
 * Drives a snip from request to pin, each step handing over to the next through a callback. begin
 * passes the permission gate, freezes the displays and puts an overlay over them; the overlay's
 * answer leads to finish or finishLiveWindow, which crop the frozen image and pass it on.
 * beginDelayed counts down and then calls begin, while capture reads a remembered region with no
 * overlay. They share capturing_, which stays true until the overlay or the capture has answered.
 * Late answers are recognised by generation_ for overlay snips and countdowns, and by regionTask_
 * for region captures.
 */
#include "capture/snip_coordinator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QCoreApplication>

#include "capture/window_picker.h"
#include "common/capture_gate.h"
#include "common/capture_log.h"
#include "common/i_float_controller.h"
#include "common/i_screen_capture_service.h"
#include "common/live_pin_source.h"
#include "core/point.h"
#include "core/snip_geometry.h"
#include "platform/display_list.h"
#include "platform/sound_player.h"
#include "platform/window_list.h"
#include "support/dialogs.h"
#include "support/hud.h"
#include "support/permissions_service.h"
#include "support/settings_store.h"

namespace tolva {

namespace {

constexpr double kFade = 0.18;
constexpr double kCaptureToastSeconds = 10;
constexpr double kRegionToastSeconds = 8;
// Longer than kCountdownStep, so one number is still showing when the next replaces it.
constexpr double kCountdownToastSeconds = 1.2;
constexpr double kCountdownStep = 1;
// Far beyond any countdown a person waits for; keeps the count an int.
constexpr double kLongestCountdown = 24 * 60 * 60;

QString capturingMessage() { return QStringLiteral("Capturing\u2026"); }

}  // namespace

// s_ has to stay declared ahead of the two tasks, because they read s_.scheduler while being
// built. Services holds references, so the objects behind them must outlive the coordinator.
SnipCoordinator::SnipCoordinator(Services services, QObject* parent)
    : QObject(parent),
      s_(std::move(services)),
      overlay_(this),
      countdown_(s_.scheduler),
      capturingToast_(s_.scheduler) {}

SnipCoordinator::~SnipCoordinator() = default;

int SnipCoordinator::countdownStart(double seconds) {
    // Neither the clamp nor the conversion to int gives a usable answer for NaN, so it is sorted
    // out first.
    if (std::isnan(seconds)) return 1;
    // Clamping comes before the cast because converting a double beyond int's range is undefined.
    // So 2.5 gives 3, 0.4 rounds to 0 and is raised to 1, and infinity gives 86400.
    const double rounded = roundHalfAwayFromZero(std::clamp(seconds, -kLongestCountdown, kLongestCountdown));
    return std::max(1, int(rounded));
}

QString SnipCoordinator::countdownMessage(int remaining) {
    return QStringLiteral("Snip in %1\u2026").arg(remaining);
}

bool SnipCoordinator::passesScreenRecordingGate() {
    return CaptureGate::passes(s_.permissions, s_.dialogs, onPermissionRequired);
}

// Doubles as the toggle for a running snip. capturing_ covers the open overlay as well as the
// capture, so a second call in either phase cancels and returns.
void SnipCoordinator::begin(Mode mode) {
    if (capturing_) {
        // Read before cancel(), which clears the pending countdown.
        const bool countdownPending = countdown_.isPending();
        cancel();
        // A second request ends the running snip; during a countdown it
        // snips at once instead.
        if (!countdownPending) return;
    }
    mode_ = mode;
    // A refusal returns with capturing_ still false, so there is no state to undo.
    if (!passesScreenRecordingGate()) return;

    capturing_ = true;
    // The answer carries this token back; any later begin, beginDelayed or cancel moves
    // generation_ on and makes it stale.
    const std::uint64_t token = ++generation_;
    showCapturingToastSoon(
        mode == Mode::live ? QStringLiteral("Starting live pin\u2026") : capturingMessage(),
        kCaptureToastSeconds);
    std::shared_ptr<GrabShade> shade = s_.lendShade ? s_.lendShade(mode == Mode::live) : nullptr;
    // The callback's copy of shade keeps it alive until the capture answers. endShade runs even
    // when displaysCaptured drops the result, so a lent shade is handed back after a cancel too.
    auto answered = [this, token, shade](CaptureResult<std::vector<DisplaySnapshot>> result) {
        if (shade && shade->done) qCDebug(captureLog, "Snip overlay shown and darkened by the capture.");
        displaysCaptured(token, std::move(result));
        // After the overlay took what it uses: the rest leaves the screen.
        if (shade && s_.endShade) s_.endShade(shade);
    };
    if (shade)
        s_.capture.captureDisplaysUnderShade(shade, this, std::move(answered));
    else
        s_.capture.captureDisplays(this, std::move(answered));
}

void SnipCoordinator::displaysCaptured(std::uint64_t token,
                                       CaptureResult<std::vector<DisplaySnapshot>> result) {
    // A capture that succeeds with an empty list counts as a failure here, so presentOverlay gets
    // at least one snapshot.
    const std::optional<CaptureError> failure = CaptureGate::failureOf(result);

    if (!failure) {
        if (!capturing_ || generation_ != token) return;
        CaptureGate::captureWorked(s_.permissions);
        // Done before the overlay appears, so that a toast still waiting for its delay cannot come
        // up during the selection.
        hideCapturingToast();
        presentOverlay(std::move(result.value()));
        return;
    }
    if (generation_ != token) return;
    capturing_ = false;
    hideCapturingToast();
    // The log gets the short description, the alert also the platform's reason if there is one.
    qCWarning(captureLog, "Snip failed: %s", qUtf8Printable(failure->errorDescription()));
    reportError(CaptureGate::failureMessage(*failure));
}

// Leaves capturing_ true: the snip goes on until one of the four callbacks or cancel() ends it.
// Each callback goes through takeOverlay first, so an overlay that is no longer current has no
// effect.
void SnipCoordinator::presentOverlay(std::vector<DisplaySnapshot> snapshots) {
    ISelectionOverlay* overlay = overlay_.hold(s_.makeOverlay(snapshots, mode_ == Mode::live));
    // The overlay is made from snapshots before they are moved away here. onSelect and onClick
    // share this one frozen copy, so the crop shows what the user selected on.
    const auto kept = std::make_shared<const std::vector<DisplaySnapshot>>(std::move(snapshots));
    overlay->onSelect = [this, overlay, kept](const Rect& selection, const DisplayGeometry& display) {
        if (takeOverlay(overlay)) finish(selection, display, *kept);
    };
    overlay->onClick = [this, overlay, kept](const Point& point, const DisplayGeometry& display) {
        if (takeOverlay(overlay)) finishLiveWindow(point, display, *kept);
    };
    overlay->onCancel = [this, overlay] { takeOverlay(overlay); };
    overlay->onFail = [this, overlay](const QString& message) {
        if (takeOverlay(overlay)) reportError(message);
    };
    overlay->present();
}

// The pointer serves as an identity: release refuses an overlay other than the held one.
// capturing_ falls before the caller crops or reports, so a handler called from there can start a
// new snip.
bool SnipCoordinator::takeOverlay(const ISelectionOverlay* overlay) {
    if (!overlay_.release(overlay)) return false;
    capturing_ = false;
    return true;
}

void SnipCoordinator::finish(const Rect& selection, const DisplayGeometry& display,
                             const std::vector<DisplaySnapshot>& snapshots) {
    const std::optional<QImage> image = CaptureGate::cutSelection(
        snapshots, selection, display, "pin", [this](const QString& message) { reportError(message); });
    // Nothing was cut: a missing display has been reported by now, a selection too small ends the
    // snip silently. Neither plays the shutter nor changes lastRegion.
    if (!image) return;
    // Snips and scrolling selections become the region that repeatLastSnip and
    // saveLastSnipAsPreset use; a live selection leaves the earlier one in place.
    if (mode_ != Mode::live) {
        AppSettings next = s_.settings.settings();
        next.capture.lastRegion = CaptureRegion{display.id, selection};
        s_.settings.setSettings(std::move(next));
    }
    playShutterIfWanted();
    switch (mode_) {
        case Mode::live: {
            const LivePinSource source = LivePinSource::region(display, selection);
            present(*image, selection, display, &source);
            break;
        }
        case Mode::scrolling:
            // Calls a local copy, so the handler may replace onScrollingSelection while it runs.
            if (auto scrolling = onScrollingSelection) scrolling(*image, selection, display);
            break;
        case Mode::snip:
            present(*image, selection, display, nullptr);
            break;
    }
}

// Turns a click into a live pin of the window under it. The picker chooses the window, and the
// first image is cut from the display's frozen snapshot.
void SnipCoordinator::finishLiveWindow(const Point& point, const DisplayGeometry& display,
                                       const std::vector<DisplaySnapshot>& snapshots) {
    const std::vector<std::uint32_t> own = s_.ownWindows ? s_.ownWindows() : std::vector<std::uint32_t>{};
    const std::optional<PickableWindow> window = WindowPicker::window(
        point, s_.windows.frontToBack(), s_.displays.screenSpace(), QCoreApplication::applicationPid(), own);
    if (!window) {
        reportError(QStringLiteral("No window is under the pointer. Drag to select a live region instead."));
        return;
    }
    const DisplaySnapshot* snapshot = CaptureGate::snapshotOf(snapshots, display.id);
    if (!snapshot) {
        reportError(CaptureGate::displayGoneMessage());
        return;
    }
    // A snapshot covers one display, so a window hanging over the edge is cut to the part on it.
    // With a display from x 0 to 1440 and a window from 1400 to 1600, the image covers 1400 to
    // 1440, while the LivePinSource below still gets the whole frame.
    const Rect visible = window->frame.intersected(display.frame);
    const std::optional<QImage> image =
        visible.isNull() ? std::nullopt : SnipGeometry::crop(snapshot->image, visible, display);
    if (!image) {
        reportError(QStringLiteral("That window could not be captured."));
        return;
    }
    playShutterIfWanted();
    const LivePinSource source = LivePinSource::window(window->id, window->title, window->frame);
    present(*image, visible, display, &source);
}

// Works in any state, idle included. Moving generation_ on and zeroing regionTask_ turns away
// answers still under way; the captures themselves are not stopped.
void SnipCoordinator::cancel() {
    ++generation_;
    regionTask_ = 0;
    countdown_.cancel();
    overlay_.releaseAny();
    // Needed here because releaseAny bypasses takeOverlay, which otherwise clears the flag.
    capturing_ = false;
    hideCapturingToast();
}

// Toggles like begin, but a second call during the countdown stops it without snipping.
void SnipCoordinator::beginDelayed(double seconds) {
    if (capturing_) {
        cancel();
        return;
    }
    // Only the grant here: the snip at the end of the count runs the whole
    // gate.
    s_.permissions.refresh();
    if (!s_.permissions.screenRecordingGranted()) {
        if (auto required = onPermissionRequired) required();
        return;
    }
    capturing_ = true;
    const std::uint64_t token = ++generation_;
    const int start = countdownStart(seconds);
    s_.hud.show(countdownMessage(start), kCountdownToastSeconds, kFade);
    tick(start, token);
}

// Shows one number and schedules the next step. A start of 3 shows 3, 2 and 1 a second apart and
// snips one second after the 1.
void SnipCoordinator::tick(int remaining, std::uint64_t token) {
    if (!capturing_ || generation_ != token) return;
    s_.hud.show(countdownMessage(remaining), kCountdownToastSeconds, kFade);
    countdown_.start(kCountdownStep, [this, remaining, token] {
        if (remaining > 1) {
            tick(remaining - 1, token);
            return;
        }
        if (!capturing_ || generation_ != token) return;
        // begin would take a set flag for a running snip and cancel it, so the flag is cleared
        // first. The countdown toast also goes before the screen is read.
        capturing_ = false;
        s_.hud.hide();
        begin(Mode::snip);
    });
}

void SnipCoordinator::capture(const CaptureRegion& region) {
    // No toggle here: a running snip or countdown goes on undisturbed.
    if (capturing_) return;
    if (!passesScreenRecordingGate()) return;
    capturing_ = true;
    showCapturingToastSoon(capturingMessage(), kRegionToastSeconds);
    // Ids start at 1, leaving 0 free to mean none, and lastRegionTask_ is never reset. If task 1
    // is cancelled, the next is 2 and a late answer from 1 matches nothing. regionTask_ is set
    // before the request, so even an immediate answer finds it.
    const std::uint64_t task = ++lastRegionTask_;
    regionTask_ = task;
    captureDisplayFor(region, [this, task, region](CaptureResult<DisplaySnapshot> result) {
        regionCaptured(task, region, std::move(result));
    });
}

// Tries the remembered display, then at most one other. If no display contains the centre, the
// first error is passed on; if the second capture fails, its own error is.
void SnipCoordinator::captureDisplayFor(const CaptureRegion& region,
                                        std::function<void(CaptureResult<DisplaySnapshot>)> done) {
    s_.capture.captureDisplay(region.displayID, this,
                              [this, region, done = std::move(done)](CaptureResult<DisplaySnapshot> first) {
                                  if (first.ok()) {
                                      done(std::move(first));
                                      return;
                                  }
                                  // The display may be gone or renumbered: take the one that now
                                  // shows the middle of the region.
                                  const Point centre = region.selection.mid();
                                  // A selection from x 1500 to 1700 has its centre at 1600, so a
                                  // display spanning 1440 to 3360 is taken whatever its id.
                                  for (const DisplayGeometry& d : s_.displays.displays()) {
                                      if (d.frame.contains(centre)) {
                                          s_.capture.captureDisplay(d.id, this, done);
                                          return;
                                      }
                                  }
                                  done(std::move(first));
                              });
}

void SnipCoordinator::regionCaptured(std::uint64_t task, const CaptureRegion& region,
                                     CaptureResult<DisplaySnapshot> result) {
    // A cancelled capture shows nothing and leaves the state of whatever
    // started since alone.
    if (task != regionTask_) return;
    regionTask_ = 0;
    capturing_ = false;
    hideCapturingToast();

    std::optional<QImage> image;
    // Crops with the geometry of the display that answered, which may not be the one named in
    // region.
    if (result.ok())
        image = SnipGeometry::crop(result.value().image, region.selection, result.value().display);
    if (!image) {
        // A capture that worked but left nothing to crop has no error of its own, so it is
        // reported as a region no longer available.
        const CaptureError error = result.ok() ? CaptureError::windowUnavailable() : result.error();
        reportError(error.errorDescription());
        return;
    }
    // The capture worked: the grant needs no relaunch after all.
    CaptureGate::captureWorked(s_.permissions);
    AppSettings next = s_.settings.settings();
    // Stored as requested, with its old displayID even if another display answered; a repeat then
    // searches again.
    next.capture.lastRegion = region;
    s_.settings.setSettings(std::move(next));
    playShutterIfWanted();
    present(*image, region.selection, result.value().display, nullptr);
}

// An answer after 0.1 s cancels the task before its 0.25 s are up, and no toast appears.
void SnipCoordinator::showCapturingToastSoon(const QString& message, double seconds) {
    capturingToast_.start(kCapturingToastDelay,
                          [this, message, seconds] { s_.hud.show(message, seconds, kFade); });
}

// Both steps are needed, since the toast may still be waiting or already be on the screen.
void SnipCoordinator::hideCapturingToast() {
    capturingToast_.cancel();
    s_.hud.hide();
}

void SnipCoordinator::repeatLastSnip() {
    if (capturing_) return;
    // A copy of the setting, which capture copies again into its callback, so the later write to
    // lastRegion cannot disturb it.
    const std::optional<CaptureRegion> last = s_.settings.settings().capture.lastRegion;
    if (!last) {
        reportError(QStringLiteral("There is no previous snip to repeat yet. Take a snip first."));
        return;
    }
    capture(*last);
}

// Gives none, and saves nothing, before the first remembered snip. The name is trimmed, and a
// blank one becomes "Capture Preset". Equal names are accepted, as each preset gets a fresh UUID.
std::optional<CapturePreset> SnipCoordinator::saveLastSnipAsPreset(const QString& name) {
    AppSettings next = s_.settings.settings();
    if (!next.capture.lastRegion) return std::nullopt;
    const QString trimmed = name.trimmed();
    CapturePreset preset{QUuid::createUuid(), trimmed.isEmpty() ? QStringLiteral("Capture Preset") : trimmed,
                         *next.capture.lastRegion};
    next.capture.presets.push_back(preset);
    s_.settings.setSettings(std::move(next));
    return preset;
}

void SnipCoordinator::present(const QImage& image, const Rect& selection, const DisplayGeometry& display,
                              const LivePinSource* liveSource) {
    if (!s_.floats) {
        qCWarning(captureLog, "No pin made: this build has no pins.");
        return;
    }
    s_.floats->present(image, selection, display, liveSource);
}

void SnipCoordinator::playShutterIfWanted() {
    if (s_.settings.settings().capture.playShutterSound) s_.sound.playShutter();
}

// Calls a copy, so the handler may replace onError meanwhile; with no handler the message is
// dropped.
void SnipCoordinator::reportError(const QString& message) {
    if (auto error = onError) error(message);
}

}  // namespace tolva
