/*
 * Two flags record how far an update has come: whether an install is under way, and whether a
 * relaunch helper has started. The updater's notices set them, and the announced version is passed
 * on to the helper.
 */
#include "support/update_coordinator.h"

#include "support/log.h"

namespace tolva {

void UpdateCoordinator::willInstallUpdate(const QString& version) {
    isInstallingUpdate_ = true;
    startRelaunchGuard(version);
}

void UpdateCoordinator::willRelaunchApplication() { isInstallingUpdate_ = true; }

void UpdateCoordinator::didFinishUpdateCycle(const std::optional<QString>& error) {
    // A cycle that ends without an error leaves the flag set, so a quit that follows still counts
    // as one for the update.
    if (error) isInstallingUpdate_ = false;
}

void UpdateCoordinator::startRelaunchGuard(const QString& targetVersion) {
    // At most one helper per run; a failed start may be tried again.
    if (hasRelaunchGuard_ || !startRelaunchGuard_) return;
    QString error;
    if (startRelaunchGuard_(targetVersion, &error)) {
        hasRelaunchGuard_ = true;
        return;
    }
    qCCritical(Log::app, "Could not start update relaunch guard: %s", qUtf8Printable(error));
}

}  // namespace tolva
