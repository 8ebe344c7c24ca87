#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QThreadPool>

#include "common/i_screen_capture_service.h"
#include "platform/display_list.h"
#include "platform/screen_grabber.h"

namespace tolva {

// Takes every screenshot of the program. Grabs run one after another on a
// worker thread of their own; results come back to the GUI thread. It keeps
// no state between calls.
class ScreenCaptureService final : public QObject, public IScreenCaptureService {
    Q_OBJECT
public:
    // Read at the moment of each captureDisplays().
    using IncludeCursor = std::function<bool()>;
    // The native ids of our own windows that are on screen now.
    using OwnWindows = std::function<std::vector<std::uint32_t>()>;

    // `overlayWindows`: those of our windows that stand above the others
    // unmanaged (captureDisplaysUnderOverlays() leaves just them out).
    ScreenCaptureService(std::shared_ptr<IScreenGrabber> grabber, const IDisplayList& displays,
                         IncludeCursor includeCursor, OwnWindows ownWindows = visibleTopLevelWindows,
                         OwnWindows overlayWindows = visibleOverlayWindows, QObject* parent = nullptr);
    ~ScreenCaptureService() override;

    void captureDisplays(QObject* receiver, SnapshotsDone done) override;
    void captureDisplaysAsShown(QObject* receiver, SnapshotsDone done) override;
    void captureDisplaysUnderOverlays(QObject* receiver, SnapshotsDone done) override;
    // Has the grabber prepare what its first grab needs (on the capture
    // thread, in turn with the grabs), then calls `done` on the GUI thread
    // unless `receiver` went.
    void prepareAhead(QObject* receiver, std::function<void()> done);
    void captureDisplaysUnderShade(std::shared_ptr<GrabShade> shade, QObject* receiver,
                                   SnapshotsDone done) override;
    void captureDisplay(std::uint32_t displayId, QObject* receiver, SnapshotDone done) override;
    void captureLiveFrame(const LivePinSource& source, QObject* receiver, FrameDone done) override;

    // The visible top-level windows of this process.
    static std::vector<std::uint32_t> visibleTopLevelWindows();
    // Those of them the window manager is not asked to manage (override-
    // redirect: overlays, toolbars, toasts, popup menus, tooltips).
    static std::vector<std::uint32_t> visibleOverlayWindows();

    // The size in pixels a window capture is made at: its size in points
    // times the scale, rounded, each side at least 1; when a side would pass
    // 8192 both sides shrink by one factor, so the picture keeps its shape.
    static QSize windowPixelSize(double pointWidth, double pointHeight, double scale);

private:
    struct Captured;
    // Runs `work` on the grab thread and `then` with its result on the GUI
    // thread, unless `receiver` is gone by then.
    template <typename R>
    void runGrab(QObject* receiver, std::function<R()> work, std::function<void(R)> then);
    void captureWindow(std::uint32_t windowId, QObject* receiver, FrameDone done);
    void captureEveryDisplay(QObject* receiver, SnapshotsDone done, GrabRequest request);
    // Delivered later on the GUI thread, never from inside the call.
    template <typename T>
    void answerLater(QObject* receiver, std::function<void(CaptureResult<T>)> done, CaptureResult<T> result);

    std::shared_ptr<IScreenGrabber> grabber_;
    const IDisplayList& displays_;
    IncludeCursor includeCursor_;
    OwnWindows ownWindows_;
    OwnWindows overlayWindows_;
    QThreadPool pool_;
};

}  // namespace tolva
