#pragma once

#include <QString>

#include "common/launcher_action.h"

namespace tolva {

// One tile of the command palette. Its identity is `id` ("hotkey.snip",
// "app.settings"): a refresh that changes only the state keeps the tile.
struct CommandPaletteItem {
    QString id;
    QString title;
    QString detail;
    QString shortcut;
    QString icon;
    QString category;
    bool isActive = false;
    bool isEnabled = false;
    LauncherAction action = LauncherAction::app(LauncherAppAction::settings);

    friend bool operator==(const CommandPaletteItem& a, const CommandPaletteItem& b) {
        return a.id == b.id && a.title == b.title && a.detail == b.detail && a.shortcut == b.shortcut &&
               a.icon == b.icon && a.category == b.category && a.isActive == b.isActive &&
               a.isEnabled == b.isEnabled && a.action.value == b.action.value;
    }
};

}  // namespace tolva
