/*
 * Keeps a capture loop going: start() opens a new generation and calls step(), step() asks the
 * capture service for a frame, and captured() delivers it and schedules the next step. Each
 * callback carries the generation it was made for and returns at once when that has passed. A
 * pause does not break the chain; step() then polls instead of capturing. Repeated failures end in
 * the same paused state that togglePause() sets.
 */
#include "pins/live_pin_refresher.h"

#include <algorithm>

#include "common/i_screen_capture_service.h"
#include "support/log.h"

namespace tolva {

LivePinRefresher::LivePinRefresher(IScreenCaptureService& capture, LivePinSource source, double interval,
                                   IScheduler& scheduler, Pin pin)
    : capture_(capture),
      source_(std::move(source)),
      interval_(std::max(interval, kMinimumInterval)),
      scheduler_(scheduler),
      pin_(std::move(pin)),
      wait_(scheduler) {}

LivePinRefresher::~LivePinRefresher() { stop(); }

// A pause outlasts a restart: paused_ is not cleared here, so a paused loop begins by polling.
void LivePinRefresher::start() {
    stop();
    running_ = true;
    receiver_ = std::make_unique<QObject>();
    step(generation_);
}

void LivePinRefresher::stop() {
    ++generation_;
    running_ = false;
    wait_.cancel();
    receiver_.reset();
}

void LivePinRefresher::togglePause() {
    paused_ = !paused_;
    if (pin_.setLive) pin_.setLive(true, paused_);
    if (pin_.showStatus)
        pin_.showStatus(paused_ ? QStringLiteral("Live updates paused") : QStringLiteral("Live updates resumed"), 1.6);
    // With the count left at five, the first failure after resuming would pause the loop again.
    if (!paused_) {
        errorShown_ = false;
        failureCount_ = 0;
    }
}

void LivePinRefresher::step(std::uint64_t generation) {
    if (generation != generation_ || !running_) return;
    // togglePause() starts no capture itself, so a resumed loop captures at the next poll, up to
    // 0.25 s later.
    if (paused_) {
        wait_.start(kPausedPoll, [this, generation] { step(generation); });
        return;
    }
    const double startedAt = scheduler_.now();
    capture_.captureLiveFrame(source_, receiver_.get(),
                              [this, generation, startedAt](CaptureResult<LiveCaptureFrame> result) {
                                  captured(generation, startedAt, std::move(result));
                              });
}

void LivePinRefresher::captured(std::uint64_t generation, double startedAt, CaptureResult<LiveCaptureFrame> result) {
    if (generation != generation_ || !running_) return;
    if (result) {
        // A pause that came while the capture ran drops its frame.
        if (!paused_ && pin_.applyFrame) pin_.applyFrame(result.value());
        errorShown_ = false;
        failureCount_ = 0;
    } else {
        ++failureCount_;
        if (!errorShown_) {
            errorShown_ = true;
            qCCritical(Log::pins, "Live pin update failed: %s", qUtf8Printable(result.error().message()));
        }
        if (failureCount_ == 1 && pin_.showStatus) pin_.showStatus(QStringLiteral("Live update retrying…"), 2.0);
        if (failureCount_ >= kFailuresBeforePause) {
            paused_ = true;
            if (pin_.setLive) pin_.setLive(true, true);
            if (pin_.showStatus) pin_.showStatus(QStringLiteral("Live source unavailable · paused"), 3.0);
        }
    }
    // With an interval of 1 s, a capture of 0.3 s leaves a wait of 0.7 s, and one of 0.95 s gets
    // the minimum of 0.2 s.
    const double elapsed = scheduler_.now() - startedAt;
    wait_.start(std::max(interval_ - elapsed, kMinimumWait), [this, generation] { step(generation); });
}

}  // namespace tolva
