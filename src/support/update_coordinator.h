#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace tolva {

// Hears from the updater when an update is about to be installed, so that
// quitting for it saves unsaved pin annotations instead of asking, and starts
// the helper that reopens the new version (where the platform has one).
class UpdateCoordinator {
public:
    // Starts the reopening helper for `targetVersion`; false with a message
    // when it could not start.
    using RelaunchGuardStarter = std::function<bool(const QString& targetVersion, QString* error)>;

    explicit UpdateCoordinator(RelaunchGuardStarter startRelaunchGuard = {})
        : startRelaunchGuard_(std::move(startRelaunchGuard)) {}

    bool isInstallingUpdate() const { return isInstallingUpdate_; }
    bool hasRelaunchGuard() const { return hasRelaunchGuard_; }

    void willInstallUpdate(const QString& version);
    void willRelaunchApplication();
    // `error` is set when the cycle failed.
    void didFinishUpdateCycle(const std::optional<QString>& error);

private:
    void startRelaunchGuard(const QString& targetVersion);

    RelaunchGuardStarter startRelaunchGuard_;
    bool isInstallingUpdate_ = false;
    bool hasRelaunchGuard_ = false;
};

}  // namespace tolva
