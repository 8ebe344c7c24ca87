#pragma once

#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/fake/fake_window_system.h"
#include "support/focus_restorer.h"
#include "support/settings_store.h"

namespace tolva {

// What the controller of one of our floating windows (notepad, calendar,
// launcher, translator) is built on in a unit test: settings kept in memory
// over a fake scheduler, and the focus handed back through a fake window
// system. A fixture derives from it, so that all of it is there before the
// controller the fixture builds.
struct FakePanelServices {
    FakeScheduler scheduler;
    FakeDefaultsStore defaults;
    SettingsStore settings{defaults, scheduler};
    FakeWindowSystem windows;
    FocusRestorer focus{windows};
};

}  // namespace tolva
