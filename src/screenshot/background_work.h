#pragma once

#include <functional>

namespace tolva {

// Runs slow file work away from the main thread: `work` runs on a worker and
// returns what to do next, which then runs on the main thread.
class IBackgroundWork {
public:
    using Continuation = std::function<void()>;
    virtual ~IBackgroundWork() = default;
    virtual void run(std::function<Continuation()> work) = 0;
};

// The program's: Qt's global thread pool, answering through the event loop.
class ThreadPoolBackgroundWork final : public IBackgroundWork {
public:
    void run(std::function<Continuation()> work) override;
};

}  // namespace tolva
