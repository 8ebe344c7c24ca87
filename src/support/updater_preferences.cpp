/*
 * Holds one on/off value and passes it to the updater as both the automatic-check and the
 * automatic-download setting, once at construction and again on each change made from outside.
 */
#include "support/updater_preferences.h"

#include "platform/defaults_store.h"
#include "support/updater.h"

namespace tolva {

UpdaterPreferences::UpdaterPreferences(IUpdater& updater, const IDefaultsStore& defaults,
                                       std::optional<bool> shippedDefault)
    : updater_(updater) {
    const QString key = updater.automaticChecksKey();
    automaticallyUpdates_ =
        defaults.contains(key) ? defaults.value(key).toBool() : shippedDefault.value_or(true);
    applyToUpdater();
}

void UpdaterPreferences::setAutomaticallyUpdates(bool on) {
    // Emitted before the value changes, so a directly connected slot still reads the old one.
    emit willChange();
    automaticallyUpdates_ = on;
    // An updater that calls back while it is being set only has its value stored; applying it
    // again would recurse.
    if (!isApplying_) applyToUpdater();
}

void UpdaterPreferences::applyToUpdater() {
    isApplying_ = true;
    updater_.setAutomaticallyChecksForUpdates(automaticallyUpdates_);
    updater_.setAutomaticallyDownloadsUpdates(automaticallyUpdates_);
    isApplying_ = false;
}

}  // namespace tolva
