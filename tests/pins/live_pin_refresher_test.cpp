/*
 * Runs LivePinRefresher on a virtual clock against a capture service that parks each live-frame
 * request until the test answers it, so the moment and outcome of a capture are under the test's
 * control. The refresher's callbacks land in counters and lists in Harness. A test calls start(),
 * answers the waiting request with succeed() or fail(), advances the clock and then checks the
 * queue and the recordings. An empty queue therefore means that no capture is in flight.
 */
#include <gtest/gtest.h>

#include <deque>
#include <QPointer>

#include "common/i_screen_capture_service.h"
#include "pins/live_pin_refresher.h"
#include "platform/fake/fake_scheduler.h"

namespace tolva {
namespace {

// Holds every live-frame request until the test answers it; a request whose
// receiver is gone is dropped, as the real service drops it.
class PendingCaptures final : public IScreenCaptureService {
public:
    struct Request {
        double at;
        QPointer<QObject> receiver;
        FrameDone done;
    };
    explicit PendingCaptures(FakeScheduler& clock) : clock_(clock) {}
    void captureDisplays(QObject*, SnapshotsDone) override {}
    void captureDisplaysAsShown(QObject*, SnapshotsDone) override {}
    void captureDisplay(std::uint32_t, QObject*, SnapshotDone) override {}
    void captureLiveFrame(const LivePinSource&, QObject* receiver, FrameDone done) override {
        // The start time is stored so that a test can measure the gap between one result and the
        // next request.
        requests.push_back({clock_.now(), receiver, std::move(done)});
    }
    // Answers the oldest request; false when there is none or it was dropped.
    bool answer(CaptureResult<LiveCaptureFrame> result) {
        if (requests.empty()) return false;
        // The request leaves the queue before its callback runs, so a capture started from inside
        // the callback is appended as a new entry and cannot be mistaken for this one.
        Request r = std::move(requests.front());
        requests.pop_front();
        // A dropped request is still used up: after a restart the first answer removes the dead
        // request and the second one reaches the live request.
        if (!r.receiver) return false;
        r.done(std::move(result));
        return true;
    }
    bool succeed() { return answer(LiveCaptureFrame{QImage(4, 4, QImage::Format_ARGB32), Size(4, 4)}); }
    bool fail() { return answer(CaptureError::windowUnavailable()); }
    std::deque<Request> requests;

private:
    FakeScheduler& clock_;
};

struct Harness {
    // The order of the members matters: capture refers to clock, and refresher is built on both,
    // so refresher is declared last and destroyed first.
    FakeScheduler clock;
    PendingCaptures capture{clock};
    int frames = 0;
    std::vector<QString> statuses;
    std::vector<std::pair<bool, bool>> liveButton;
    std::unique_ptr<LivePinRefresher> refresher;

    explicit Harness(double interval = 1.0) {
        // The callbacks capture this, so a Harness has to stay where it was constructed.
        LivePinRefresher::Pin pin;
        pin.applyFrame = [this](const LiveCaptureFrame&) { ++frames; };
        pin.showStatus = [this](const QString& text, double) { statuses.push_back(text); };
        pin.setLive = [this](bool enabled, bool paused) { liveButton.emplace_back(enabled, paused); };
        refresher = std::make_unique<LivePinRefresher>(capture, LivePinSource::region({}, Rect(0, 0, 4, 4)), interval,
                                                       clock, pin);
    }
};

TEST(LivePinRefresherTest, NextCaptureStartsOneIntervalAfterTheLastBeganButNeverSoonerThanTheFloor) {
    struct Case {
        double interval, captureTakes, nextAfterResult;
    };
    // The wait after a result is the interval less the time the capture took, but at least 0.2 s:
    // 1.0 - 0.3 leaves 0.7, while 1.0 - 1.5 is negative and becomes 0.2.
    const Case cases[] = {
        {1.0, 0.3, 0.7},
        {1.0, 1.5, 0.2},
        // The interval itself is floored at 0.25 s.
        {0.1, 0.0, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.captureTakes);
        Harness h(c.interval);
        h.refresher->start();
        ASSERT_EQ(h.capture.requests.size(), 1u) << "the first capture starts at once";
        h.clock.advance(c.captureTakes);
        const double resultAt = h.clock.now();
        ASSERT_TRUE(h.capture.succeed());
        EXPECT_EQ(h.frames, 1);
        // Stopping 0.01 s short proves that the capture is not early; the last 0.01 s proves that
        // it is not late.
        h.clock.advance(c.nextAfterResult - 0.01);
        EXPECT_TRUE(h.capture.requests.empty()) << "only one capture in flight, and not too soon";
        h.clock.advance(0.01);
        ASSERT_EQ(h.capture.requests.size(), 1u);
        EXPECT_NEAR(h.capture.requests.front().at - resultAt, c.nextAfterResult, 1e-9);
    }
}

TEST(LivePinRefresherTest, FailuresRetryThenPauseAfterFiveAndResumeGivesFiveMore) {
    Harness h;
    h.refresher->start();
    ASSERT_TRUE(h.capture.fail());
    EXPECT_EQ(h.statuses, std::vector<QString>{"Live update retrying…"});
    h.clock.advance(1);
    ASSERT_TRUE(h.capture.succeed());
    h.clock.advance(1);
    ASSERT_TRUE(h.capture.fail());
    EXPECT_EQ(h.statuses.size(), 2u) << "a success in between starts a new streak";
    EXPECT_EQ(h.statuses.back(), "Live update retrying…");
    // The failure after the success counted as the first of the streak, so i numbers the second to
    // fourth and the one after the loop is the fifth.
    for (int i = 2; i <= 4; ++i) {
        h.clock.advance(1);
        ASSERT_TRUE(h.capture.fail());
    }
    EXPECT_EQ(h.statuses.size(), 2u) << "the second to fourth failures show nothing";
    EXPECT_FALSE(h.refresher->isPaused());
    h.clock.advance(1);
    ASSERT_TRUE(h.capture.fail());
    EXPECT_TRUE(h.refresher->isPaused());
    EXPECT_EQ(h.statuses.back(), "Live source unavailable · paused");
    EXPECT_EQ(h.liveButton.back(), std::make_pair(true, true));
    h.clock.advance(10);
    EXPECT_TRUE(h.capture.requests.empty()) << "nothing is captured while paused";

    h.refresher->togglePause();
    EXPECT_EQ(h.statuses.back(), "Live updates resumed");
    EXPECT_EQ(h.liveButton.back(), std::make_pair(true, false));
    h.clock.advance(LivePinRefresher::kPausedPoll);
    ASSERT_EQ(h.capture.requests.size(), 1u) << "a resumed pin captures within 0.25 s";
    // The clock advances after each failure, so a fifth request is already waiting when the loop
    // ends.
    for (int i = 1; i <= 4; ++i) {
        ASSERT_TRUE(h.capture.fail());
        h.clock.advance(1);
    }
    EXPECT_FALSE(h.refresher->isPaused()) << "resuming gives five new attempts";
    ASSERT_TRUE(h.capture.fail());
    EXPECT_TRUE(h.refresher->isPaused());
}

TEST(LivePinRefresherTest, PauseOrStopWhileACaptureIsInFlight) {
    {
        Harness h;
        h.refresher->start();
        h.refresher->togglePause();
        EXPECT_EQ(h.statuses.back(), "Live updates paused");
        // Pausing keeps the receiver alive, so the result is delivered and the refresher itself
        // has to discard the frame.
        ASSERT_TRUE(h.capture.succeed());
        EXPECT_EQ(h.frames, 0) << "the frame that arrives after a pause is not shown";
        EXPECT_EQ(h.refresher->failureCount(), 0);
    }
    {
        Harness h;
        h.refresher->start();
        h.refresher->stop();
        // Unlike a pause, stop() removes the receiver, so the answer never reaches the refresher.
        EXPECT_FALSE(h.capture.succeed()) << "the result of a closed pin is dropped";
        h.clock.advance(5);
        EXPECT_TRUE(h.capture.requests.empty());
        EXPECT_EQ(h.frames, 0);
    }
    {
        // Starting again ends the old loop: its late result changes nothing.
        Harness h;
        h.refresher->start();
        h.refresher->start();
        // Both requests are queued, the old loop's first, so fail() meets the old one and
        // succeed() the new one.
        ASSERT_EQ(h.capture.requests.size(), 2u);
        EXPECT_FALSE(h.capture.fail());
        EXPECT_EQ(h.refresher->failureCount(), 0);
        EXPECT_TRUE(h.capture.succeed());
        EXPECT_EQ(h.frames, 1);
    }
}

}  // namespace
}  // namespace tolva
