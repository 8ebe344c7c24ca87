/*
 * Holds the tiles and two shortcut texts, and emits `changed` after each write, so a directly
 * connected listener already reads the new value in its slot.
 */
#include "palette/command_palette_model.h"

#include "core/hotkey_action.h"

namespace tolva {

namespace {

QString defaultShortcut(HotkeyAction action) {
    const auto& defaults = HotkeyAction::defaultCombos();
    const auto it = defaults.find(action);
    // An action without a default combo gives an empty text here, not "Not set".
    return it == defaults.end() ? QString() : it->second.nativeText();
}

}  // namespace

CommandPaletteModel::CommandPaletteModel()
    : launcherShortcut_(defaultShortcut(HotkeyAction::commandLauncher)),
      placementShortcut_(defaultShortcut(HotkeyAction::placementMode)) {}

void CommandPaletteModel::setItems(std::vector<CommandPaletteItem> items) {
    items_ = std::move(items);
    emit changed();
}

void CommandPaletteModel::setLauncherShortcut(const QString& text) {
    launcherShortcut_ = text;
    emit changed();
}

void CommandPaletteModel::setPlacementShortcut(const QString& text) {
    placementShortcut_ = text;
    emit changed();
}

}  // namespace tolva
