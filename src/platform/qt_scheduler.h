#pragma once

#include <unordered_map>

#include <QElapsedTimer>
#include <QObject>

#include "platform/scheduler.h"

class QTimer;

namespace tolva {

// The real scheduler: single-shot QTimers on the thread that created it.
class QtScheduler final : public QObject, public IScheduler {
    Q_OBJECT
public:
    explicit QtScheduler(QObject* parent = nullptr);
    ~QtScheduler() override;

    TaskId schedule(double seconds, std::function<void()> fn) override;
    void cancel(TaskId id) override;
    double now() const override;
    QDateTime wallNow() const override;

private:
    QElapsedTimer clock_;
    TaskId nextId_ = 1;
    std::unordered_map<TaskId, QTimer*> timers_;
};

}  // namespace tolva
