/*
 * Turns inotify events into two callbacks over two separate descriptors, one for files finished in
 * folders and one for changes to listed paths. Each descriptor has a socket notifier that drains
 * it from the event loop. Inotify can watch only what exists, so watchForChanges() watches the
 * nearest existing folder of each path and readChanges() filters by the next name on the way. The
 * watches are not moved by events: the caller has to call watchForChanges() again to follow
 * folders that came or went.
 */
#include "screenshot/inotify_directory_events.h"

#include <cerrno>

#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include "support/log.h"

namespace tolva {

namespace {

// Reads every pending event of `fd`, handing each to `each`.
template <typename Each>
void drain(int fd, Each each) {
    // Aligned because the events are read in place through a cast pointer.
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // The descriptors are non-blocking, so an emptied queue ends the loop with an error
        // instead of waiting.
        if (n <= 0) break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            each(*event);
            // Events vary in size: a fixed header, then len bytes holding the padded name.
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
}

}  // namespace

InotifyDirectoryEvents::InotifyDirectoryEvents() = default;

InotifyDirectoryEvents::~InotifyDirectoryEvents() { stop(); }

bool InotifyDirectoryEvents::watch(const QStringList& folders) {
    stopFolders();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    // Folders that cannot be watched are skipped; one that can is enough.
    int watched = 0;
    for (const QString& folder : folders) {
        if (::inotify_add_watch(fd_, QFile::encodeName(folder).constData(),
                                IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR) >= 0)
            ++watched;
    }
    if (watched == 0) {
        stopFolders();
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readBatch(); });
    return true;
}

// For /a/b/c.json with only /a present this climbs once and gives {"/a", "b"}. The root is its own
// parent, which ends the climb and gives an empty name that the caller skips.
std::pair<QString, QString> InotifyDirectoryEvents::nearestWatchable(const QString& path) {
    QString child = QDir::cleanPath(path);
    QString parent = QFileInfo(child).path();
    while (parent != child && !QFileInfo(parent).isDir()) {
        child = parent;
        parent = QFileInfo(child).path();
    }
    return {parent, QFileInfo(child).fileName()};
}

bool InotifyDirectoryEvents::watchForChanges(const QStringList& paths) {
    stopChanges();
    std::map<QString, QStringList> armed;
    for (const QString& path : paths) {
        if (!QDir::isAbsolutePath(path)) continue;
        const auto [folder, name] = nearestWatchable(path);
        if (!name.isEmpty() && !armed[folder].contains(name)) armed[folder].append(name);
    }
    // stopChanges() keeps armed_ so that this compares with the previous call. Once /a/b is made,
    // the same path is armed as c.json in /a/b instead of b in /a, and the result is true.
    const bool moved = armed != armed_;
    armed_ = armed;
    if (armed.empty()) return moved;
    changeFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (changeFd_ < 0) return moved;
    for (const auto& [folder, names] : armed) {
        const int wd = ::inotify_add_watch(changeFd_, QFile::encodeName(folder).constData(),
                                           IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM |
                                               IN_CLOSE_WRITE | IN_ONLYDIR);
        if (wd < 0) continue;
        changeNames_[wd] = names;
    }
    changeNotifier_ = std::make_unique<QSocketNotifier>(changeFd_, QSocketNotifier::Read);
    QObject::connect(changeNotifier_.get(), &QSocketNotifier::activated, changeNotifier_.get(),
                     [this] { readChanges(); });
    return moved;
}

void InotifyDirectoryEvents::stopFolders() {
    // The notifier goes before the descriptor it listens on is closed.
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void InotifyDirectoryEvents::stopChanges() {
    changeNotifier_.reset();
    if (changeFd_ >= 0) ::close(changeFd_);
    changeFd_ = -1;
    changeNames_.clear();
}

void InotifyDirectoryEvents::stop() {
    stopFolders();
    stopChanges();
    armed_.clear();
}

void InotifyDirectoryEvents::readBatch() {
    QStringList names;
    drain(fd_, [&](const inotify_event& event) {
        if (event.len > 0 && !(event.mask & IN_ISDIR)) names.append(QFile::decodeName(event.name));
        // An empty name in the batch stands for events lost when the kernel's queue overflowed.
        if (event.mask & IN_Q_OVERFLOW) names.append(QString());
    });
    if (!names.isEmpty() && onBatch) onBatch(names);
}

void InotifyDirectoryEvents::readChanges() {
    bool changed = false;
    drain(changeFd_, [&](const inotify_event& event) {
        // Tested before the length, since an overflow event carries no name. It counts as a change
        // because a lost event may have concerned a listed path.
        if (event.mask & IN_Q_OVERFLOW) changed = true;
        if (event.len == 0) return;
        const auto it = changeNames_.find(event.wd);
        if (it != changeNames_.end() && it->second.contains(QFile::decodeName(event.name))) changed = true;
    });
    // One call covers everything drained, however many events matched.
    if (changed && onChange) onChange();
}

}  // namespace tolva
