#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QColor>
#include <QString>

#include "core/capture_preset.h"
#include "core/hotkey_action.h"
#include "core/key_combo.h"

namespace tolva {

// What the status menu shows about the running program; fed by the
// composition root, read when the menu opens.
struct StatusMenuState {
    int pinCount = 0;
    int clickThroughCount = 0;
    bool screenDrawActive = false;
    bool screenDrawClickThrough = false;
    bool notesOpen = false;
    bool miniCalendarOpen = false;
    bool translatorOpen = false;
    bool mediaOpen = false;
    bool mediaClickThrough = false;
    bool mediaHidden = false;
    bool permissionsMissing = false;
};

// The parts of the settings the menu reads at every opening.
struct StatusMenuSettings {
    // The shortcut bound to an action now, or none when the user cleared it.
    std::function<std::optional<KeyCombo>(HotkeyAction)> combo;
    std::vector<CapturePreset> presets;
    // Whether the action's global shortcut failed to register; its
    // combination is then shown as unavailable.
    std::function<bool(HotkeyAction)> unavailable;
    // Number of actions whose global shortcut failed to register.
    int failedHotkeyCount = 0;
};

// What choosing an item of the status menu runs.
enum class StatusMenuCommand {
    none,
    showActions,
    snip,
    livePin,
    delayedSnip,
    scrollingSnip,
    repeatSnip,
    pinClipboard,
    pinFile,
    runCapturePreset,
    saveLastSnipAsPreset,
    ocrRegion,
    toggleScreenDraw,
    toggleNotes,
    toggleCalendar,
    openTranslator,
    closeFocused,
    toggleAnnotation,
    closeAll,
    comparePins,
    watchVideo,
    toggleMediaVisibility,
    closeMedia,
    gatherPins,
    makePinsInteractive,
    placeWindow,
    permissions,
    settings,
    checkForUpdates,
    onboarding,
    quit,
};

// One row of the status menu.
struct StatusMenuItem {
    enum class Kind {
        label,      // a disabled line without action (status lines, "No saved presets")
        action,     // runs `command`
        separator,
        submenu,    // holds `children`
    };

    Kind kind = Kind::label;
    // The row's text; a bound shortcut is not part of it.
    QString title;
    // The bound shortcut as the user reads it ("Ctrl+Alt+S"), shown in the
    // menu's shortcut column; empty without one.
    QString shortcutText;
    bool enabled = false;
    // Name of the symbol icon; empty for none.
    QString symbolName;
    // The symbol's colour; none draws it untinted.
    std::optional<QColor> tint;
    StatusMenuCommand command = StatusMenuCommand::none;
    // For runCapturePreset: a copy of the preset taken when the menu was built.
    std::optional<CapturePreset> preset;
    std::vector<StatusMenuItem> children;
};

// The status menu as data: built from scratch at every opening and turned
// into a QMenu by the status bar controller.
struct StatusMenuModel {
    static std::vector<StatusMenuItem> build(const StatusMenuState& state, const StatusMenuSettings& settings);
    // The tray icon's tooltip for this state.
    static QString tooltip(const StatusMenuState& state);
};

}  // namespace tolva
