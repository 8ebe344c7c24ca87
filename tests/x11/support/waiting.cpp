/*
 * Polls a condition between short rounds of Qt event handling; the condition is checked before the
 * clock, so one that already holds succeeds even with a timeout of 0.
 */
#include "x11/support/waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace tolva::test {

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

}  // namespace tolva::test
