#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "common/capture_result.h"
#include "common/live_capture_frame.h"
#include "common/live_pin_source.h"
#include "platform/scheduler.h"

namespace tolva {

class IScreenCaptureService;

// The refresh loop of a live pin: captures its source again at its interval
// and hands every new frame to the pin, reports trouble in the pin's status
// pill and pauses itself after five failures in a row. Only one capture is
// ever in flight; the next starts one interval after the previous one began,
// but never sooner than 0.2 s after its result was applied. Main thread only.
class LivePinRefresher final {
public:
    static constexpr double kMinimumInterval = 0.25;
    static constexpr double kMinimumWait = 0.2;
    static constexpr double kPausedPoll = 0.25;
    static constexpr int kFailuresBeforePause = 5;

    // What the loop does to its pin.
    struct Pin {
        // Puts a new frame into the canvas (zoom, pan and annotations stay).
        std::function<void(const LiveCaptureFrame&)> applyFrame;
        std::function<void(const QString& text, double seconds)> showStatus;
        // The toolbar's live button.
        std::function<void(bool enabled, bool paused)> setLive;
    };

    LivePinRefresher(IScreenCaptureService& capture, LivePinSource source, double interval, IScheduler& scheduler,
                     Pin pin);
    ~LivePinRefresher();
    LivePinRefresher(const LivePinRefresher&) = delete;
    LivePinRefresher& operator=(const LivePinRefresher&) = delete;

    // Starts the loop, ending a running one; the first capture starts now.
    void start();
    // Ends the loop for good (the pin closes); a capture in flight is dropped.
    void stop();
    // The toolbar's live button.
    void togglePause();

    bool isPaused() const { return paused_; }
    bool isRunning() const { return running_; }
    int failureCount() const { return failureCount_; }
    double interval() const { return interval_; }

private:
    void step(std::uint64_t generation);
    void captured(std::uint64_t generation, double startedAt, CaptureResult<LiveCaptureFrame> result);

    IScreenCaptureService& capture_;
    LivePinSource source_;
    double interval_;
    IScheduler& scheduler_;
    Pin pin_;
    ScheduledTask wait_;
    // Receives the capture results; dropping it drops a result in flight.
    std::unique_ptr<QObject> receiver_;
    // Bumped by every start and stop, so that a late result of an earlier
    // loop never touches the current one.
    std::uint64_t generation_ = 0;
    bool running_ = false;
    bool paused_ = false;
    bool errorShown_ = false;
    int failureCount_ = 0;
};

}  // namespace tolva
