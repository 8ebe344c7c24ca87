#pragma once

#include <functional>

#include <QString>

#include "core/hotkey_action.h"
#include "core/launcher_activity.h"

namespace tolva {

// The action wheel that opens while Control and Alt alone are held.
class IRadialMenuController {
public:
    virtual ~IRadialMenuController() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Closes a pending or open wheel without running anything.
    virtual void cancelAll() = 0;

    std::function<void(HotkeyAction)> onAction;
    std::function<LauncherActivity()> activityProvider;
    std::function<QString(HotkeyAction)> shortcutProvider;
    std::function<bool()> canShow;
};

}  // namespace tolva
