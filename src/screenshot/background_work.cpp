#include "screenshot/background_work.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace tolva {

void ThreadPoolBackgroundWork::run(std::function<Continuation()> work) {
    QThreadPool::globalInstance()->start([work = std::move(work)] {
        Continuation next = work();
        if (!next) return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(next), Qt::QueuedConnection);
    });
}

}  // namespace tolva
