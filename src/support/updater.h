#pragma once

#include <QString>

namespace tolva {

// What the program asks of an application updater: start its own schedule,
// check when the user asks, and follow the automatic-update switches. It
// reports back to the UpdateCoordinator.
class IUpdater {
public:
    virtual ~IUpdater() = default;

    virtual void start() = 0;
    // A check the user asked for; the updater shows its own windows.
    virtual void checkForUpdates() = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    // The user-defaults key under which it keeps the automatic-check choice.
    virtual QString automaticChecksKey() const = 0;
};

}  // namespace tolva
