#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/capture_result.h"
#include "common/display_snapshot.h"
#include "common/live_capture_frame.h"
#include "common/live_pin_source.h"
#include "platform/screen_grabber.h"

class QObject;

namespace tolva {

// The one screenshot service. Every call answers exactly once, later, on the
// GUI thread, through its callback; the callback is dropped when `receiver`
// is destroyed first (so a waiting owner is held weakly). Calls never check
// for cancellation: callers drop results they no longer want.
class IScreenCaptureService {
public:
    using SnapshotsDone = std::function<void(CaptureResult<std::vector<DisplaySnapshot>>)>;
    using SnapshotDone = std::function<void(CaptureResult<DisplaySnapshot>)>;
    using FrameDone = std::function<void(CaptureResult<LiveCaptureFrame>)>;

    virtual ~IScreenCaptureService() = default;

    // Every display, in display order, with the cursor when the settings ask
    // for it; our own windows never appear.
    virtual void captureDisplays(QObject* receiver, SnapshotsDone done) = 0;
    // The same, with `shade` (windows of ours parked off the screen) brought
    // to the screen before the read and darkened after it where the display
    // server can: `shade->done` says whether it was. A capture that cannot
    // leaves it alone.
    virtual void captureDisplaysUnderShade(std::shared_ptr<GrabShade> shade, QObject* receiver,
                                           SnapshotsDone done) {
        (void)shade;
        captureDisplays(receiver, std::move(done));
    }
    // Every display as the screen shows it now, our own windows included,
    // never with the cursor: a frozen backdrop that stands in for the screen
    // under an overlay keeps our windows in sight.
    virtual void captureDisplaysAsShown(QObject* receiver, SnapshotsDone done) = 0;
    // Every display as it shows under an overlay of ours, never with the
    // cursor: our windows that the window manager keeps (pins, panels,
    // alerts) stay in the picture, those that stand above them unmanaged
    // (overlays, toolbars, toasts, menus) are left out. A frozen backdrop
    // that stands in for the screen under a full-screen overlay shows what
    // the overlay covers, and only that.
    virtual void captureDisplaysUnderOverlays(QObject* receiver, SnapshotsDone done) {
        captureDisplaysAsShown(receiver, std::move(done));
    }
    // One display by its id, never with the cursor.
    virtual void captureDisplay(std::uint32_t displayId, QObject* receiver, SnapshotDone done) = 0;
    // The next frame of a live pin.
    virtual void captureLiveFrame(const LivePinSource& source, QObject* receiver, FrameDone done) = 0;
};

}  // namespace tolva
