#pragma once

#include <memory>

#include "screenshot/directory_events.h"

class QSocketNotifier;

namespace tolva {

// IDirectoryEvents on inotify (IN_CLOSE_WRITE and IN_MOVED_TO), read on the
// main thread whenever the descriptor is readable.
class InotifyDirectoryEvents final : public IDirectoryEvents {
public:
    InotifyDirectoryEvents();
    ~InotifyDirectoryEvents() override;

    bool watch(const QString& folder) override;
    void stop() override;

private:
    void readBatch();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tolva
