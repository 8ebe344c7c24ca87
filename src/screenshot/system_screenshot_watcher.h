#pragma once

#include <memory>

#include "common/i_screenshot_watcher.h"

namespace tolva {

class HUD;
class IScheduler;
class IWindowSystem;
class SettingsStore;

// The program's screenshot watcher: the desktop's screenshot folder watched
// with inotify, scans and reads on Qt's thread pool, the card on the screen
// under the pointer.
std::unique_ptr<IScreenshotWatcher> makeSystemScreenshotWatcher(SettingsStore& settings,
                                                                IScheduler& scheduler, HUD& hud,
                                                                IWindowSystem& windowSystem);

}  // namespace tolva
