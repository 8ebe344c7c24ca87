#pragma once

#include <QString>

#include "core/hotkey_action.h"

namespace tolva {

// What choosing an action does now: its live title, whether it is on and
// whether it can run.
struct LauncherActionState {
    HotkeyAction action = HotkeyAction::snip;
    QString title;
    bool isActive = false;
    bool isEnabled = false;

    friend bool operator==(const LauncherActionState&, const LauncherActionState&) = default;
};

}  // namespace tolva
