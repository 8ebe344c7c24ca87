#pragma once

#include <functional>
#include <set>
#include <vector>

#include <QString>

#include "core/hotkey_action.h"
#include "core/launcher_activity.h"
#include "palette/command_palette_item.h"

namespace tolva {

struct AppSettings;

// The palette's tiles for one moment: every shared action but the one that
// opens the palette, with its live state and shortcut, then the palette-only
// actions.
namespace CommandPaletteItems {

inline const QString notSet = QStringLiteral("Not set");

// The shortcut bound to `action` as the user reads it, or "Not set".
QString shortcutText(const AppSettings& settings, HotkeyAction action);

// `symbolExists` tells whether our symbol set has an icon of that name; a
// palette-only tile whose symbol is missing shows "circle". A shortcut the
// desktop refused (its action's raw value in `unavailable`) is shown with
// " (unavailable)", as the tray menu shows it.
std::vector<CommandPaletteItem> build(const LauncherActivity& activity, const AppSettings& settings,
                                      const std::function<bool(const QString&)>& symbolExists,
                                      const std::set<QString>& unavailable = {});

}  // namespace CommandPaletteItems

}  // namespace tolva
