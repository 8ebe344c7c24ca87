#pragma once

#include <map>
#include <memory>

#include <QString>
#include <QStringList>

#include "screenshot/directory_events.h"

class QSocketNotifier;

namespace tolva {

// IDirectoryEvents on inotify: the folders for IN_CLOSE_WRITE and
// IN_MOVED_TO, read on the main thread whenever the descriptor is readable.
// A path to watch for changes is watched through the nearest folder above
// it that exists, for the one name on the way down to it.
class InotifyDirectoryEvents final : public IDirectoryEvents {
public:
    InotifyDirectoryEvents();
    ~InotifyDirectoryEvents() override;

    bool watch(const QStringList& folders) override;
    bool watchForChanges(const QStringList& paths) override;
    void stop() override;

    // The folder to watch for `path`, and the name in it that leads there.
    static std::pair<QString, QString> nearestWatchable(const QString& path);

private:
    void readBatch();
    void readChanges();
    void stopFolders();
    void stopChanges();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    int changeFd_ = -1;
    std::unique_ptr<QSocketNotifier> changeNotifier_;
    // Watch descriptor of a change folder → the names in it that matter.
    std::map<int, QStringList> changeNames_;
    // The folders watched for changes and their names, as last armed.
    std::map<QString, QStringList> armed_;
};

}  // namespace tolva
