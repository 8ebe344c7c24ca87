/*
 * Answers a manual update check with a dialog that points to the package manager, and stores the
 * automatic-check choice under automaticChecksKey() without starting or stopping anything itself.
 */
#include "support/system_package_updater.h"

#include "platform/defaults_store.h"
#include "support/dialogs.h"

namespace tolva {

void SystemPackageUpdater::checkForUpdates() {
    dialogs_.information(
        QStringLiteral("Updates come with your system’s packages"),
        QStringLiteral("Tarnwick is installed and updated by your system’s package manager. Use "
                       "your distribution’s software updater to get new versions."));
}

void SystemPackageUpdater::setAutomaticallyChecksForUpdates(bool on) {
    defaults_.setValue(automaticChecksKey(), on);
}

}  // namespace tolva
