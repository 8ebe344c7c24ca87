#include "screenshot/inotify_directory_events.h"

#include <cerrno>

#include <sys/inotify.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>

#include "support/log.h"

namespace tolva {

InotifyDirectoryEvents::InotifyDirectoryEvents() = default;

InotifyDirectoryEvents::~InotifyDirectoryEvents() { stop(); }

bool InotifyDirectoryEvents::watch(const QString& folder) {
    stop();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    const int wd = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(),
                                       IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR);
    if (wd < 0) {
        stop();
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readBatch(); });
    return true;
}

void InotifyDirectoryEvents::stop() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void InotifyDirectoryEvents::readBatch() {
    alignas(inotify_event) char buffer[16 * 1024];
    QStringList names;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && !(event->mask & IN_ISDIR)) names.append(QFile::decodeName(event->name));
            if (event->mask & IN_Q_OVERFLOW) names.append(QString());
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    if (!names.isEmpty() && onBatch) onBatch(names);
}

}  // namespace tolva
