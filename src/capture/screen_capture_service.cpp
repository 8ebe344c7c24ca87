/*
 * Grabs displays, windows and regions on a single worker thread and answers with either a result
 * or a CaptureError. The calling thread checks access, looks up displays and fills the request;
 * the grabber then reads the screen on the pool's thread; the result is turned into snapshots or
 * frames back on the service's thread, against the displays as they are by then. Captures of all
 * displays share captureEveryDisplay() and differ only in the request they pass. Refusals known at
 * once are queued too, so a caller's callback does not run inside its own call. An answer is
 * dropped when its receiver no longer exists.
 */
#include "capture/screen_capture_service.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include "common/capture_log.h"
#include "core/display_navigator.h"
#include "core/snip_geometry.h"
#include "platform/device_pixels.h"

namespace tolva {

namespace {

// Limit for the longer side of a window's image, in pixels; windowPixelSize() shrinks both sides
// by one factor to meet it.
constexpr int kMaxWindowPixels = 8192;

}  // namespace

// The three callbacks may be empty; each use checks first and falls back to no cursor or an empty
// window list. `displays` is held by reference and must outlive the service.
ScreenCaptureService::ScreenCaptureService(std::shared_ptr<IScreenGrabber> grabber,
                                           const IDisplayList& displays, IncludeCursor includeCursor,
                                           OwnWindows ownWindows, OwnWindows overlayWindows, QObject* parent)
    : QObject(parent),
      grabber_(std::move(grabber)),
      displays_(displays),
      includeCursor_(std::move(includeCursor)),
      ownWindows_(std::move(ownWindows)),
      overlayWindows_(std::move(overlayWindows)) {
    // One grab at a time, in the order asked.
    pool_.setMaxThreadCount(1);
    // A negative timeout keeps the thread alive while idle, so prepareAhead() and the grabs after
    // it run on the same thread and none of them waits for a new one to start.
    pool_.setExpiryTimeout(-1);
}

// Lets the running grab and those queued behind it finish while the members still exist. Answers
// already posted to this object are discarded by Qt when it goes, so no `then` runs on a destroyed
// service.
ScreenCaptureService::~ScreenCaptureService() { pool_.waitForDone(); }

std::vector<std::uint32_t> ScreenCaptureService::visibleTopLevelWindows() {
    std::vector<std::uint32_t> ids;
    // handle() is checked before winId() because winId() would create a native window for a
    // QWindow that has none yet.
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->handle()) ids.push_back(std::uint32_t(w->winId()));
    return ids;
}

std::vector<std::uint32_t> ScreenCaptureService::visibleOverlayWindows() {
    std::vector<std::uint32_t> ids;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (!w->isVisible() || !w->handle()) continue;
        // The type is compared as a whole because Qt's window types share bits: Qt::ToolTip
        // contains all the bits of Qt::Popup, which in turn contains Qt::Window.
        const Qt::WindowType type = w->type();
        if (w->flags().testFlag(Qt::BypassWindowManagerHint) || type == Qt::Popup || type == Qt::ToolTip)
            ids.push_back(std::uint32_t(w->winId()));
    }
    return ids;
}

// Rounds to whole pixels, at least one per side, then applies the limit. For example 5000 x 1000
// points at scale 2 give 10000 x 2000; the factor is 0.8192 and the result 8192 x 1638. The lower
// clamp matters for very thin windows: 20000 x 1 pixels would otherwise round to a height of 0.
QSize ScreenCaptureService::windowPixelSize(double pointWidth, double pointHeight, double scale) {
    double w = std::max(1.0, roundHalfAwayFromZero(pointWidth * scale));
    double h = std::max(1.0, roundHalfAwayFromZero(pointHeight * scale));
    const double longest = std::max(w, h);
    if (longest > kMaxWindowPixels) {
        const double factor = kMaxWindowPixels / longest;
        w = std::clamp(roundHalfAwayFromZero(w * factor), 1.0, double(kMaxWindowPixels));
        h = std::clamp(roundHalfAwayFromZero(h * factor), 1.0, double(kMaxWindowPixels));
    }
    return QSize(int(w), int(h));
}

// Runs `work` on the pool's thread and `then` on the service's thread. `work` must therefore own
// what it uses, while `then` may use the service's members and the displays.
template <typename R>
void ScreenCaptureService::runGrab(QObject* receiver, std::function<R()> work, std::function<void(R)> then) {
    QPointer<QObject> guard(receiver);
    QPointer<ScreenCaptureService> self(this);
    pool_.start([self, guard, work = std::move(work), then = std::move(then)]() mutable {
        R result = work();
        if (!self) return;
        // Posted to the service rather than to the receiver, which may die while the grab runs;
        // its guard is read only on arrival. Qt drops the call if the service is gone, which is
        // what lets `then` capture `this`.
        QMetaObject::invokeMethod(
            self.data(),
            [guard, then = std::move(then), result = std::move(result)]() mutable {
                if (guard) then(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

// Gives an answer known at once the same timing as a grabbed one: `done` runs from the event loop,
// after the capture call has returned, and only if the receiver still exists.
template <typename T>
void ScreenCaptureService::answerLater(QObject* receiver, std::function<void(CaptureResult<T>)> done,
                                       CaptureResult<T> result) {
    QPointer<QObject> guard(receiver);
    QMetaObject::invokeMethod(
        this,
        [guard, done = std::move(done), result = std::move(result)]() mutable {
            if (guard) done(std::move(result));
        },
        Qt::QueuedConnection);
}

// The images of one pass, indexed by display, or the error that ended it.
struct ScreenCaptureService::Captured {
    std::vector<GrabbedMonitor> images;
    std::optional<CaptureError> error;  // noDisplays from the pass itself
    std::optional<QString> failure;     // the platform's text of a failed pass
};

namespace {

// One pass over the chosen monitors; a monitor that fails is logged and
// skipped.
auto grabPass(std::shared_ptr<IScreenGrabber> grabber, GrabRequest request) {
    // The closure owns the request and a share of the grabber, so nothing in it reaches back into
    // the service from the pool's thread. Failures of single monitors are only logged here; the
    // outcome is passed on whole.
    return [grabber = std::move(grabber), request = std::move(request)] {
        GrabOutcome out = grabber->grabMonitors(request);
        for (const MonitorGrabFailure& f : out.failures)
            qCWarning(captureLog, "Capture failed for display %u: %s", f.id, qUtf8Printable(f.description));
        return out;
    };
}

}  // namespace

void ScreenCaptureService::captureDisplays(QObject* receiver, SnapshotsDone done) {
    captureDisplaysUnderShade(nullptr, receiver, std::move(done));
}

// Leaves the request at its defaults: neither the cursor callback nor the window lists are
// consulted.
void ScreenCaptureService::captureDisplaysAsShown(QObject* receiver, SnapshotsDone done) {
    captureEveryDisplay(receiver, std::move(done), GrabRequest{});
}

// Passes the overlay list in place of the full list of own windows, and does not ask about the
// cursor.
void ScreenCaptureService::captureDisplaysUnderOverlays(QObject* receiver, SnapshotsDone done) {
    GrabRequest request;
    request.ownWindows = overlayWindows_ ? overlayWindows_() : std::vector<std::uint32_t>{};
    captureEveryDisplay(receiver, std::move(done), std::move(request));
}

// Goes through the same one-thread queue as the grabs, so a capture asked for later starts after
// the preparation is done. The bool carries no meaning: runGrab() needs a result to hand over.
// `done` may be empty.
void ScreenCaptureService::prepareAhead(QObject* receiver, std::function<void()> done) {
    std::function<bool()> work = [grabber = grabber_] {
        grabber->prepareAhead();
        return true;
    };
    std::function<void(bool)> then = [done = std::move(done)](bool) {
        if (done) done();
    };
    runGrab<bool>(receiver, std::move(work), std::move(then));
}

// The callbacks are asked here, on the caller's thread, so the request describes the moment of the
// call even if the grab waits behind others. A null shade makes this a plain capture.
void ScreenCaptureService::captureDisplaysUnderShade(std::shared_ptr<GrabShade> shade, QObject* receiver,
                                                     SnapshotsDone done) {
    GrabRequest request;
    request.includeCursor = includeCursor_ ? includeCursor_() : false;
    request.ownWindows = ownWindows_ ? ownWindows_() : std::vector<std::uint32_t>{};
    request.shade = std::move(shade);
    captureEveryDisplay(receiver, std::move(done), std::move(request));
}

void ScreenCaptureService::captureEveryDisplay(QObject* receiver, SnapshotsDone done, GrabRequest request) {
    using Result = CaptureResult<std::vector<DisplaySnapshot>>;
    // Access comes before the display check, so a refusal is reported as such even when no
    // displays are listed either.
    if (!grabber_->hasAccess()) {
        qCWarning(captureLog, "Capture skipped because the desktop does not allow screen capture.");
        answerLater<std::vector<DisplaySnapshot>>(receiver, std::move(done),
                                                  CaptureError::permissionDenied());
        return;
    }
    if (displays_.frames().empty()) {
        qCWarning(captureLog, "Capture skipped because QScreen reported no displays.");
        answerLater<std::vector<DisplaySnapshot>>(receiver, std::move(done), CaptureError::noDisplays());
        return;
    }

    std::function<GrabOutcome()> work = grabPass(grabber_, std::move(request));
    // The displays as they are when the images come: reading their work
    // areas asks the display server about every window, which would slow the
    // grab if done beside it.
    std::function<void(GrabOutcome)> then = [this, done = std::move(done)](GrabOutcome out) {
        // The inner lambda is called on the spot and its return value goes to `done`, so each
        // return below is an answer and `done` is called once whichever path is taken.
        done([&]() -> Result {
            if (out.error) {
                // Access is asked again because it may have been withdrawn since the check before
                // the grab; the user then gets the permission error rather than a general failure.
                if (!grabber_->hasAccess()) {
                    qCWarning(captureLog,
                              "Capture failed because the desktop no longer allows screen capture.");
                    return CaptureError::permissionDenied();
                }
                qCWarning(captureLog, "Capture failed: %s", qUtf8Printable(*out.error));
                return CaptureError::captureFailed(*out.error);
            }
            if (out.noMonitors || out.images.empty()) return CaptureError::noDisplays();

            // Points into out.images, which lives until this callback ends; the snapshots take
            // their own QImage, which shares the pixels instead of copying them.
            std::map<std::uint32_t, const QImage*> byId;
            for (const GrabbedMonitor& g : out.images) byId.emplace(g.id, &g.image);  // the first one wins
            std::vector<DisplaySnapshot> snapshots;
            // The current displays decide the order and the contents. If images came for displays
            // 1 and 2 but the displays are now 2 and 5, only 2 gets a snapshot: image 1 has no
            // display left and display 5 has no image.
            for (const DisplayGeometry& d : DisplayNavigator::sorted(displays_.displays())) {
                const auto it = byId.find(d.id);
                if (it == byId.end()) {
                    qCInfo(captureLog, "No capture available for display %u.", d.id);
                    continue;
                }
                snapshots.push_back({d, *it->second});
            }
            // One usable snapshot is enough for success; an error is given only when no image
            // matches a display.
            if (snapshots.empty()) {
                qCWarning(captureLog, "Capture produced no usable display snapshots.");
                return CaptureError::noDisplays();
            }
            qCDebug(captureLog, "Captured %ld display(s).", long(snapshots.size()));
            return snapshots;
        }());
    };
    runGrab<GrabOutcome>(receiver, std::move(work), std::move(then));
}

void ScreenCaptureService::captureDisplay(std::uint32_t displayId, QObject* receiver, SnapshotDone done) {
    if (!grabber_->hasAccess()) {
        answerLater<DisplaySnapshot>(receiver, std::move(done), CaptureError::permissionDenied());
        return;
    }
    // Kept for the answer: if the display has gone by the time its image arrives, the snapshot
    // carries this geometry instead.
    const std::optional<DisplayGeometry> before = displays_.display(displayId);
    if (!before) {
        answerLater<DisplaySnapshot>(receiver, std::move(done), CaptureError::noDisplays());
        return;
    }
    GrabRequest request;
    // Only one id is asked for, which is why the answer can take the first image without comparing
    // ids.
    request.ids = std::set<std::uint32_t>{displayId};
    request.ownWindows = ownWindows_ ? ownWindows_() : std::vector<std::uint32_t>{};

    std::function<GrabOutcome()> work = grabPass(grabber_, std::move(request));
    std::function<void(GrabOutcome)> then = [this, displayId, before = *before,
                                             done = std::move(done)](GrabOutcome out) {
        done([&]() -> CaptureResult<DisplaySnapshot> {
            if (out.error) {
                if (!grabber_->hasAccess()) return CaptureError::permissionDenied();
                return CaptureError::captureFailed(*out.error);
            }
            if (out.images.empty()) return CaptureError::noDisplays();
            // The display as it is now that the image is here.
            DisplayGeometry display = displays_.display(displayId).value_or(before);
            return DisplaySnapshot{display, out.images.front().image};
        }());
    };
    runGrab<GrabOutcome>(receiver, std::move(work), std::move(then));
}

// The grabber reports the window's size in device pixels, the displays are compared in the model's
// coordinates, and the frame is given in points, so the answer converts between all three.
void ScreenCaptureService::captureWindow(std::uint32_t windowId, QObject* receiver, FrameDone done) {
    if (!grabber_->hasAccess()) {
        answerLater<LiveCaptureFrame>(receiver, std::move(done), CaptureError::permissionDenied());
        return;
    }
    std::function<WindowGrabOutcome()> work = [grabber = grabber_, windowId] {
        return grabber->grabWindow(windowId);
    };
    std::function<void(WindowGrabOutcome)> then = [this, done = std::move(done)](WindowGrabOutcome out) {
        done([&]() -> CaptureResult<LiveCaptureFrame> {
            switch (out.status) {
                case WindowGrabOutcome::Status::windowUnavailable:
                    return CaptureError::windowUnavailable();
                case WindowGrabOutcome::Status::failed:
                    if (!grabber_->hasAccess()) return CaptureError::permissionDenied();
                    return CaptureError::captureFailed(out.description);
                case WindowGrabOutcome::Status::ok:
                    break;
            }
            // The scale of the display under the window's centre, else of the
            // main (first) display, else 2.
            const std::vector<DisplayGeometry> all = displays_.displays();
            // The grabber measures in device pixels; the displays are in
            // Qt's units, which differ when Qt scales the interface.
            const Rect frame =
                displays_.screenSpace().toModel(DevicePixels::current().toDesktop(out.geometry));
            double scale = all.empty() ? 2.0 : all.front().scale;
            for (const DisplayGeometry& d : all) {
                // A window across two displays takes the scale of the one holding its centre; the
                // first match ends the search.
                if (d.frame.contains(frame.mid())) {
                    scale = d.scale;
                    break;
                }
            }
            // Written as a negation so that NaN is caught as well as zero and negative values; the
            // scale is a divisor just below.
            if (!(scale > 0)) scale = 1;
            // The window's size in points, as the platform measured it in
            // pixels.
            const Size points{out.geometry.width() / scale, out.geometry.height() / scale};
            // A window of 1 x 1 pixel at scale 2 measures half a point a side and is reported as
            // unavailable.
            if (points.width < 1 || points.height < 1) return CaptureError::windowUnavailable();
            // Multiplying by the scale again leads back to the measured pixels, so an image of
            // that size passes through unscaled unless the limit applies. At scale 1, 9000 x 4500
            // pixels become an 8192 x 4096 image, while `points` stays 9000 x 4500.
            const QSize pixels = windowPixelSize(points.width, points.height, scale);
            QImage image = out.image;
            if (image.size() != pixels)
                image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            return LiveCaptureFrame{image, points};
        }());
    };
    runGrab<WindowGrabOutcome>(receiver, std::move(work), std::move(then));
}

void ScreenCaptureService::captureLiveFrame(const LivePinSource& source, QObject* receiver, FrameDone done) {
    if (const LivePinSource::Window* w = source.asWindow()) {
        captureWindow(w->id, receiver, std::move(done));
        return;
    }
    // A source that is not a window has to hold a region, since the pointer is dereferenced
    // unchecked.
    const LivePinSource::Region region = *source.asRegion();
    if (!grabber_->hasAccess()) {
        answerLater<LiveCaptureFrame>(receiver, std::move(done), CaptureError::permissionDenied());
        return;
    }
    // Only the region is read: a refresh costs its own area, not a monitor.
    const std::optional<DisplayGeometry> display = displays_.display(region.display.id);
    if (!display) {
        answerLater<LiveCaptureFrame>(receiver, std::move(done), CaptureError::noDisplays());
        return;
    }
    GrabRequest request;
    request.ids = std::set<std::uint32_t>{region.display.id};
    request.ownWindows = ownWindows_ ? ownWindows_() : std::vector<std::uint32_t>{};
    // Cut with the display as it is now, not as it was when the region was
    // chosen; the pixels of the selection are worked out from the monitor's
    // size as read.
    request.part = [selection = region.selection, display = *display](QSize monitorPixels) {
        // Holds copies of the selection and the display, because the request travels to the pool's
        // thread and must not read displays_ from there.
        const Rect r = SnipGeometry::pixelCropRect(
            selection, display, Size{double(monitorPixels.width()), double(monitorPixels.height())});
        return QRect(int(r.minX()), int(r.minY()), int(r.width()), int(r.height()));
    };
    std::function<GrabOutcome()> work = grabPass(grabber_, std::move(request));
    std::function<void(GrabOutcome)> then = [this, size = region.selection.size,
                                             done = std::move(done)](GrabOutcome out) {
        done([&]() -> CaptureResult<LiveCaptureFrame> {
            if (out.error) {
                if (!grabber_->hasAccess()) return CaptureError::permissionDenied();
                return CaptureError::captureFailed(*out.error);
            }
            // Tested before the empty image list, which would otherwise report a missing monitor
            // as an unavailable window.
            if (out.noMonitors) return CaptureError::noDisplays();
            // The region left the display (it moved or shrank).
            if (out.images.empty() || out.images.front().image.isNull())
                return CaptureError::windowUnavailable();
            // The image is in the monitor's pixels, while `size` is the selection's own size,
            // passed on unchanged.
            return LiveCaptureFrame{out.images.front().image, size};
        }());
    };
    runGrab<GrabOutcome>(receiver, std::move(work), std::move(then));
}

}  // namespace tolva
