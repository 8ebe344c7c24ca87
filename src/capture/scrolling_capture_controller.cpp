#include "capture/scrolling_capture_controller.h"

#include <algorithm>

#include <QPushButton>

#include "capture/scrolling_capture_panel.h"
#include "common/capture_error.h"
#include "common/capture_log.h"
#include "common/i_screen_capture_service.h"
#include "core/scrolling_stitcher.h"
#include "core/snip_geometry.h"
#include "platform/display_list.h"
#include "platform/window_system.h"
#include "support/focus_restorer.h"
#include "support/hud.h"

namespace tolva {

namespace {

constexpr double kToastFade = 0.18;
constexpr double kCapturingToastSeconds = 3;
constexpr double kStitchingToastSeconds = 8;
const QString kCannotStitch = QStringLiteral("The scrolling frames could not be stitched.");
const QString kScrolledBack =
    QStringLiteral("This frame shows what lies above the last one. Scroll down again, then Add Frame.");
const QString kTooTall =
    QStringLiteral("The scrolling screenshot cannot grow any taller. Finish to pin what it holds.");
const QString kNothingNew = QStringLiteral("Nothing new since the last frame");
const QString kScrolledTooFar =
    QStringLiteral("Scrolled too far: scroll back a little and add the frame again.");
const QString kChangedMeanwhile =
    QStringLiteral("The region changed besides scrolling: add the frame again once it is still.");
constexpr double kNoteToastSeconds = 1.5;
// How long after begin the program in front is taken as the one being
// scrolled, when this program was in front at begin.
constexpr double kTargetLookupDelay = 0.18;

const DisplayGeometry* primaryDisplay(const std::vector<DisplayGeometry>& displays) {
    for (const DisplayGeometry& d : displays)
        if (d.frame.minX() == 0 && d.frame.minY() == 0) return &d;
    return displays.empty() ? nullptr : &displays.front();
}

}  // namespace

ScrollingCaptureController::ScrollingCaptureController(IScreenCaptureService& capture,
                                                       const IDisplayList& displays, FocusRestorer& focus,
                                                       IWindowSystem& windowSystem, IScheduler& scheduler,
                                                       HUD& hud, ImageBufferPool* imagePool, QObject* parent)
    : QObject(parent),
      capture_(capture),
      displays_(displays),
      focus_(focus),
      windowSystem_(windowSystem),
      hud_(hud),
      imagePool_(imagePool),
      targetLookup_(scheduler) {}

ScrollingCaptureController::~ScrollingCaptureController() = default;

Rect ScrollingCaptureController::panelFrame(const Rect& selection,
                                            const std::vector<DisplayGeometry>& displays) {
    const double w = ScrollingCapturePanel::kWidth;
    const double h = ScrollingCapturePanel::kHeight;
    const DisplayGeometry* screen = nullptr;
    for (const DisplayGeometry& d : displays)
        if (d.frame.contains(selection.mid())) {
            screen = &d;
            break;
        }
    if (!screen) screen = primaryDisplay(displays);
    const Rect v = screen ? screen->visibleFrame : Rect(0, 0, 1280, 800);

    double x = selection.midX() - w / 2;
    double y = selection.maxY() + 10;
    if (y + h > v.maxY()) y = selection.minY() - h - 10;
    x = std::min(std::max(x, v.minX() + 8), v.maxX() - w - 8);
    y = std::min(std::max(y, v.minY() + 8), v.maxY() - h - 8);
    return {x, y, w, h};
}

void ScrollingCaptureController::begin(const QImage& initialImage, const Rect& selection,
                                       const DisplayGeometry& display) {
    cancel(true);
    ++generation_;
    selection_ = selection;
    display_ = display;
    frames_ = {initialImage};
    placedHeight_ = initialImage.height();
    target_ = focus_.remember();
    showPanel();
    updateStatus();
    if (target_) {
        reactivateTarget();
        return;
    }
    lookUpTargetLater();
}

void ScrollingCaptureController::lookUpTargetLater() {
    // The task dies with the controller, so it holds it weakly.
    targetLookup_.start(kTargetLookupDelay, [this] {
        if (!panelVisible() || target_) return;
        target_ = focus_.remember();
    });
}

void ScrollingCaptureController::cancel(bool silently) {
    // Every snip start cancels a scrolling capture first: with none running
    // that must not bring back a program scrolled long ago, nor report a
    // cancel.
    if (!panel_ && !display_ && frames_.empty()) return;
    ++generation_;
    closePanel();
    frames_.clear();
    display_.reset();
    isCapturing_ = false;
    targetLookup_.cancel();
    reactivateTarget();
    target_.reset();
    if (!silently && onCancel) onCancel();
}

void ScrollingCaptureController::addFrame() {
    if (isCapturing_ || !display_) return;
    isCapturing_ = true;
    const int generation = generation_;
    const DisplayGeometry display = *display_;
    setButtonsEnabled(false);
    hud_.show(QStringLiteral("Capturing frame…"), kCapturingToastSeconds, kToastFade);

    // The answer is dropped when this controller is gone.
    capture_.captureDisplay(display.id, this, [this, generation](CaptureResult<DisplaySnapshot> result) {
        if (!result) {
            frameCaptured(generation, std::nullopt, result.error().errorDescription());
            return;
        }
        const DisplaySnapshot& snapshot = result.value();
        std::optional<QImage> frame = SnipGeometry::crop(snapshot.image, selection_, snapshot.display);
        if (!frame) {
            frameCaptured(generation, std::nullopt, CaptureError::windowUnavailable().errorDescription());
            return;
        }
        frameCaptured(generation, std::move(frame), std::nullopt);
    });
}

void ScrollingCaptureController::frameCaptured(int generation, std::optional<QImage> frame,
                                               std::optional<QString> error) {
    const bool current = generation == generation_;
    std::optional<QString> note;
    if (frame && current && panelVisible()) {
        QString refusal;
        if (frames_.empty()) {
            placedHeight_ = frame->height();
            frames_.push_back(std::move(*frame));
        } else {
            placeFrame(std::move(*frame), note, refusal);
        }
        // The strip tells why the frame was refused until the next frame.
        panel_->setMessage(refusal);
        updateStatus();
    }
    // A failure is reported even when the capture was cancelled meanwhile.
    if (error && onError) onError(*error);

    // A capture that was cancelled, or replaced by a newer one, leaves the
    // newer capture's state, buttons and toast alone.
    if (!current) {
        if (!isCapturing_) hud_.hide();
        return;
    }
    isCapturing_ = false;
    setButtonsEnabled(true);
    if (note)
        hud_.show(*note, kNoteToastSeconds, kToastFade);
    else
        hud_.hide();
    reactivateTarget();
}

void ScrollingCaptureController::placeFrame(QImage frame, std::optional<QString>& note, QString& refusal) {
    // Only frames that the stitch will place are kept, so that the strip's
    // count is the count of the result. A refused frame is told in the strip,
    // never in an alert, which would take the keyboard from the program
    // being scrolled; the capture stays open for the next frame.
    const ScrollingStitcher::Join join = ScrollingStitcher::join(frames_.back(), frame);
    switch (join.kind) {
        case ScrollingStitcher::Join::scrolledBack:
            // Stacked below, it would put the page out of order.
            qCDebug(captureLog, "Scrolling frame refused: it lies above the last one.");
            refusal = kScrolledBack;
            return;
        case ScrollingStitcher::Join::noOverlap:
            // Below in full it might repeat the rows cut by the region's
            // edge, or leave out what scrolled past unseen; a frame taken a
            // little further up joins exactly.
            qCDebug(captureLog, "Scrolling frame refused: no rows in common with the last one.");
            refusal = kScrolledTooFar;
            return;
        case ScrollingStitcher::Join::changed:
            // Scrolling back would not help: the rows in common are there,
            // but too many of them changed.
            qCDebug(captureLog, "Scrolling frame refused: the region changed besides scrolling.");
            refusal = kChangedMeanwhile;
            return;
        case ScrollingStitcher::Join::nothingNew:
            qCDebug(captureLog, "Scrolling frame left out: nothing new.");
            note = kNothingNew;
            return;
        case ScrollingStitcher::Join::below:
            break;
    }
    if (placedHeight_ + join.addedRows > ScrollingStitcher::heightLimit(frames_.front().width())) {
        qCDebug(captureLog, "Scrolling frame refused: the height limit is reached.");
        refusal = kTooTall;
        return;
    }
    placedHeight_ += join.addedRows;
    frames_.push_back(std::move(frame));
    qCDebug(captureLog, "Scrolling frame added: %d frames, %d rows.", int(frames_.size()), placedHeight_);
}

void ScrollingCaptureController::finish() {
    if (isCapturing_ || !display_) return;
    if (frames_.empty()) {
        cancel(false);
        return;
    }
    const DisplayGeometry display = *display_;
    closePanel();
    hud_.show(QStringLiteral("Stitching scrolling screenshot…"), kStitchingToastSeconds, kToastFade);
    std::optional<ScrollingStitcher::Result> result = ScrollingStitcher::stitch(frames_, imagePool_);
    hud_.hide();
    if (!result) {
        // The frames and the display stay until the next begin or cancel.
        if (onError) onError(kCannotStitch);
        return;
    }
    qCDebug(captureLog, "Scrolling screenshot stitched from %d frames, %d rows.", result->frameCount,
            result->image.height());
    frames_.clear();
    display_.reset();
    reactivateTarget();
    target_.reset();
    if (onFinish) onFinish(result->image, selection_, display, result->frameCount);
}

void ScrollingCaptureController::showPanel() {
    panel_ = std::make_unique<ScrollingCapturePanel>(windowSystem_.compositorRunning());
    connect(panel_.get(), &ScrollingCapturePanel::addTapped, this, &ScrollingCaptureController::addFrame);
    connect(panel_.get(), &ScrollingCapturePanel::finishTapped, this, &ScrollingCaptureController::finish);
    connect(panel_.get(), &ScrollingCapturePanel::cancelTapped, this, [this] { cancel(false); });
    const Rect frame = panelFrame(selection_, displays_.displays());
    panel_->move(displays_.screenSpace().toQtAligned(frame).topLeft());
    panel_->show();
    panel_->raise();
}

void ScrollingCaptureController::closePanel() {
    if (!panel_) return;
    panel_->hide();
    panel_->close();
    // A button of the strip may be the one that closes it.
    panel_.release()->deleteLater();
}

void ScrollingCaptureController::updateStatus() {
    if (panel_) panel_->setFrameCount(int(frames_.size()));
}

void ScrollingCaptureController::setButtonsEnabled(bool enabled) {
    if (panel_) panel_->setButtonsEnabled(enabled);
}

bool ScrollingCaptureController::panelVisible() const { return panel_ && panel_->isVisible(); }

bool ScrollingCaptureController::thisProgramIsFrontmost() {
    const std::optional<RunningApplication> front = windowSystem_.frontmostApplication();
    return front && front->pid == windowSystem_.ownProcessId();
}

void ScrollingCaptureController::reactivateTarget() {
    if (!target_ || windowSystem_.isTerminated(*target_)) return;
    if (thisProgramIsFrontmost()) windowSystem_.activate(*target_);
}

}  // namespace tolva
