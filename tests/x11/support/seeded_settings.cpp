/*
 * Writes settings through a SettingsStore over an IniDefaultsStore and calls write() itself;
 * `adjust` runs last, so it can even undo the completed onboarding, and an empty one is skipped.
 */
#include "x11/support/seeded_settings.h"

#include "platform/fake/fake_scheduler.h"
#include "platform/linux/ini_defaults_store.h"
#include "support/settings_store.h"

namespace tolva::test {

void seedSettings(const std::function<void(AppSettings&)>& adjust) {
    FakeScheduler clock;
    IniDefaultsStore defaults;
    SettingsStore store(defaults, clock);
    AppSettings settings = AppSettings::defaults();
    settings.hasCompletedOnboarding = true;
    if (adjust) adjust(settings);
    store.setSettings(settings);
    store.write();
}

}  // namespace tolva::test
