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
    // Whether the automatic-update switch can do anything with this updater.
    virtual bool offersAutomaticUpdates() const { return true; }
    // One or two sentences for the settings: how this copy gets new versions.
    virtual QString howUpdatesArrive() const {
        return QStringLiteral("Tarnwick checks once a day. Turn this off to check manually; the button still "
                              "downloads and installs an available update.");
    }
};

}  // namespace tolva
