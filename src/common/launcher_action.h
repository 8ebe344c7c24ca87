#pragma once

#include <variant>

#include "core/hotkey_action.h"

namespace tolva {

// The palette-only actions, in the palette's order.
enum class LauncherAppAction {
    settings,
    welcome,
    quickStart,
    changeVideoURL,
    translator,
    pinClipboard,
    pinFile,
    saveLastSnipAsPreset,
    comparePins,
    unlockClickThrough,
    copyDiagnostics,
};

// What a palette tile runs: a shared action or a palette-only one.
struct LauncherAction {
    std::variant<HotkeyAction, LauncherAppAction> value;

    static LauncherAction hotkey(HotkeyAction a) { return {a}; }
    static LauncherAction app(LauncherAppAction a) { return {a}; }
    const HotkeyAction* asHotkey() const { return std::get_if<HotkeyAction>(&value); }
    const LauncherAppAction* asApp() const { return std::get_if<LauncherAppAction>(&value); }
};

}  // namespace tolva
