#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QObject>

#include "common/i_scrolling_capture_controller.h"
#include "core/display_geometry.h"
#include "core/image_buffer_pool.h"
#include "core/rect.h"
#include "platform/running_application.h"
#include "platform/scheduler.h"

namespace tolva {

class FocusRestorer;
class HUD;
class IDisplayList;
class IScreenCaptureService;
class IWindowSystem;
class ScrollingCapturePanel;

// Runs one scrolling screenshot at a time: a strip beside the selected region
// whose "Add Frame" captures the region again while the user scrolls the
// program underneath, and whose "Finish" stitches the frames for the shell to
// pin. The program being scrolled keeps (or gets back) the focus after every
// step. GUI thread only.
class ScrollingCaptureController final : public QObject, public IScrollingCaptureController {
    Q_OBJECT
public:
    ScrollingCaptureController(IScreenCaptureService& capture, const IDisplayList& displays,
                               FocusRestorer& focus, IWindowSystem& windowSystem, IScheduler& scheduler,
                               HUD& hud, ImageBufferPool* imagePool = nullptr, QObject* parent = nullptr);
    ~ScrollingCaptureController() override;

    void begin(const QImage& initialImage, const Rect& selection, const DisplayGeometry& display) override;
    void cancel(bool silently) override;

    // What the strip's buttons do.
    void addFrame();
    void finish();

    // Where the strip goes, in screen space: centred 10 points above the
    // selection, below it when there is no room above, kept 8 points inside
    // the visible frame of the display under the selection's centre (else the
    // primary display; with no display at all, a 1280 x 800 area at the
    // origin).
    static Rect panelFrame(const Rect& selection, const std::vector<DisplayGeometry>& displays);

    bool isRunning() const { return display_.has_value(); }
    bool isCapturing() const { return isCapturing_; }
    const std::vector<QImage>& frames() const { return frames_; }
    ScrollingCapturePanel* panel() const { return panel_.get(); }
    const std::optional<RunningApplication>& targetApplication() const { return target_; }

private:
    void showPanel();
    void closePanel();
    void updateStatus();
    void setButtonsEnabled(bool enabled);
    bool panelVisible() const;
    void frameCaptured(int generation, std::optional<QImage> frame, std::optional<QString> error);
    void placeFrame(QImage frame, std::optional<QString>& note, QString& refusal);
    void lookUpTargetLater();
    bool thisProgramIsFrontmost();
    void reactivateTarget();

    IScreenCaptureService& capture_;
    const IDisplayList& displays_;
    FocusRestorer& focus_;
    IWindowSystem& windowSystem_;
    HUD& hud_;
    // The stitched canvas's buffer; may be null.
    ImageBufferPool* imagePool_;
    std::unique_ptr<ScrollingCapturePanel> panel_;
    // The frames the stitch will place, the first from the selection.
    std::vector<QImage> frames_;
    // The height of those frames stitched.
    int placedHeight_ = 0;
    Rect selection_;
    std::optional<DisplayGeometry> display_;
    std::optional<RunningApplication> target_;
    bool isCapturing_ = false;
    int generation_ = 0;
    ScheduledTask targetLookup_;
};

}  // namespace tolva
