#pragma once

#include <functional>

class QThreadPool;

namespace tolva {

// Runs slow file work away from the main thread: `work` runs on a worker and
// returns what to do next, which then runs on the main thread.
class IBackgroundWork {
public:
    using Continuation = std::function<void()>;
    virtual ~IBackgroundWork() = default;
    virtual void run(std::function<Continuation()> work) = 0;
    // Returns once every work handed over has run (its continuation may
    // still be waiting for the event loop).
    virtual void waitForDone() {}
};

// The program's: Qt's global thread pool, answering through the event loop.
// Qt's global thread pool, or a pool of the owner's.
class ThreadPoolBackgroundWork final : public IBackgroundWork {
public:
    explicit ThreadPoolBackgroundWork(QThreadPool* pool = nullptr) : pool_(pool) {}
    void run(std::function<Continuation()> work) override;
    void waitForDone() override;

private:
    QThreadPool* pool_;
};

}  // namespace tolva
