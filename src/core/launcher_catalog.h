#pragma once

#include <set>
#include <vector>

#include "core/hotkey_action.h"
#include "core/launcher_action_state.h"
#include "core/launcher_activity.h"

namespace tolva::LauncherCatalog {

// The actions the palette leaves out: only the one that opens it.
const std::set<HotkeyAction>& omittedActions();

// One state per action not omitted, in HotkeyAction::allCases() order.
std::vector<LauncherActionState> states(const LauncherActivity& activity);

// The live state of one action (answers for every action).
LauncherActionState state(HotkeyAction action, const LauncherActivity& activity);

}  // namespace tolva::LauncherCatalog
