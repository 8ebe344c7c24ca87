#pragma once

#include <cstdint>
#include <functional>

#include <QDateTime>

namespace tolva {

// Every delay of the program goes through this interface, so that tests can
// step virtual time instead of sleeping. All callbacks run on the thread that
// owns the scheduler (the GUI thread in the program).
class IScheduler {
public:
    using TaskId = std::uint64_t;

    virtual ~IScheduler() = default;

    // Runs fn once after `seconds` (0 means on the next turn of the event
    // loop). The id is never 0.
    virtual TaskId schedule(double seconds, std::function<void()> fn) = 0;
    // Cancelling an id that already ran or was cancelled does nothing.
    virtual void cancel(TaskId id) = 0;

    // Monotonic seconds since an arbitrary start; never goes back.
    virtual double now() const = 0;
    // Wall-clock time, for file and folder names shown to the user.
    virtual QDateTime wallNow() const = 0;
};

// One pending delayed call, owned by the component that waits: starting it
// again replaces the previous wait (a debounce), and destroying it cancels.
class ScheduledTask {
public:
    explicit ScheduledTask(IScheduler& scheduler) : scheduler_(scheduler) {}
    ~ScheduledTask() { cancel(); }
    ScheduledTask(const ScheduledTask&) = delete;
    ScheduledTask& operator=(const ScheduledTask&) = delete;

    void start(double seconds, std::function<void()> fn) {
        cancel();
        id_ = scheduler_.schedule(seconds, [this, fn = std::move(fn)] {
            id_ = 0;
            fn();
        });
    }
    void cancel() {
        if (id_ != 0) scheduler_.cancel(id_);
        id_ = 0;
    }
    bool isPending() const { return id_ != 0; }

private:
    IScheduler& scheduler_;
    IScheduler::TaskId id_ = 0;
};

}  // namespace tolva
