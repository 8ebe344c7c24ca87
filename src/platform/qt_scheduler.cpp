/*
 * Runs each delayed call from its own QTimer, kept in timers_ under the id handed out. An entry
 * leaves the map when its call runs or is cancelled, so an id not found there is spent.
 */
#include "platform/qt_scheduler.h"

#include <cmath>

#include <QTimer>

namespace tolva {

QtScheduler::QtScheduler(QObject* parent) : QObject(parent) { clock_.start(); }

QtScheduler::~QtScheduler() {
    for (auto& [id, timer] : timers_) delete timer;
}

IScheduler::TaskId QtScheduler::schedule(double seconds, std::function<void()> fn) {
    const TaskId id = nextId_++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id, fn = std::move(fn)] {
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        // The timer is the sender here, so its deletion waits for the event loop. The entry goes
        // before fn() runs, which may then cancel its own id without effect or schedule anew.
        it->second->deleteLater();
        timers_.erase(it);
        fn();
    });
    timers_.emplace(id, timer);
    // Rounded up so that a wait is not cut short: 0.0004 s becomes 1 ms, and a negative delay
    // becomes 0.
    timer->start(static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000.0)));
    return id;
}

void QtScheduler::cancel(TaskId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

double QtScheduler::now() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; }

QDateTime QtScheduler::wallNow() const { return QDateTime::currentDateTime(); }

}  // namespace tolva
