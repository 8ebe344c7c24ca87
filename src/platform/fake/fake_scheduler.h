#pragma once

#include <map>
#include <utility>

#include "platform/scheduler.h"

namespace tolva {

// Virtual time for tests: nothing runs until the test advances the clock.
// Tasks due at the same moment run in the order they were scheduled; tasks
// scheduled while advancing run too when they fall due within the step.
class FakeScheduler final : public IScheduler {
public:
    TaskId schedule(double seconds, std::function<void()> fn) override;
    void cancel(TaskId id) override;
    double now() const override { return now_; }
    QDateTime wallNow() const override { return wallStart_.addMSecs(qint64(now_ * 1000.0)); }

    // Moves virtual time forward by `seconds`, running every task that falls due.
    void advance(double seconds);
    // Runs the tasks due now (delay 0) without moving the clock.
    void runDue() { advance(0); }
    std::size_t pendingCount() const { return tasks_.size(); }
    void setWallStart(const QDateTime& t) { wallStart_ = t; }

private:
    double now_ = 0;
    TaskId nextId_ = 1;
    QDateTime wallStart_ = QDateTime(QDate(2026, 1, 1), QTime(12, 0));
    // (due time, id) → task; the id keeps insertion order among equal times.
    std::map<std::pair<double, TaskId>, std::function<void()>> tasks_;
};

}  // namespace tolva
