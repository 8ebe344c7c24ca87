/*
 * Runs each work on a thread pool and posts the continuation it returns to the application object,
 * whose thread runs it from the event loop.
 */
#include "screenshot/background_work.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace tolva {

void ThreadPoolBackgroundWork::run(std::function<Continuation()> work) {
    QThreadPool* pool = pool_ ? pool_ : QThreadPool::globalInstance();
    pool->start([work = std::move(work)] {
        Continuation next = work();
        // Work with nothing to follow it returns an empty function.
        if (!next) return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(next), Qt::QueuedConnection);
    });
}

void ThreadPoolBackgroundWork::waitForDone() {
    (pool_ ? pool_ : QThreadPool::globalInstance())->waitForDone();
}

}  // namespace tolva
