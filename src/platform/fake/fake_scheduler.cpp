/*
 * Runs tasks on virtual time, kept in a map sorted by due time and then id, so the next task is
 * the first entry.
 */
#include "platform/fake/fake_scheduler.h"

#include <algorithm>

namespace tolva {

IScheduler::TaskId FakeScheduler::schedule(double seconds, std::function<void()> fn) {
    const TaskId id = nextId_++;
    // A negative delay counts as zero: with now_ at 2, a delay of -1 is due at 2.
    tasks_.emplace(std::make_pair(now_ + std::max(0.0, seconds), id), std::move(fn));
    return id;
}

void FakeScheduler::cancel(TaskId id) {
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
        if (it->first.second == id) {
            tasks_.erase(it);
            return;
        }
    }
}

void FakeScheduler::advance(double seconds) {
    const double target = now_ + std::max(0.0, seconds);
    // A small tolerance so that 0.1 + 0.25 reaches a task due at 0.35.
    constexpr double kEpsilon = 1e-9;
    while (!tasks_.empty() && tasks_.begin()->first.first <= target + kEpsilon) {
        // Taken out of the map before it runs, so the task may schedule or cancel others without
        // upsetting the loop.
        auto node = tasks_.extract(tasks_.begin());
        now_ = std::max(now_, node.key().first);
        node.mapped()();
    }
    now_ = target;
}

}  // namespace tolva
