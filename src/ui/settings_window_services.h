#pragma once

#include <functional>

namespace tolva {

class Dialogs;
class FocusRestorer;
class IDefaultsStore;
class INotesWindowController;
class IWindowSystem;
class PermissionsService;
class SettingsStore;
class ShortcutRecorderNotifier;

// What the settings and welcome windows work with.
struct SettingsWindowServices {
    SettingsStore& settings;
    PermissionsService& permissions;
    Dialogs& dialogs;
    FocusRestorer& focus;
    IWindowSystem& windowSystem;
    // The user defaults: the radial menu's switch and the window's frame.
    IDefaultsStore& defaults;
    // Where recordings are announced; may be null.
    ShortcutRecorderNotifier* recorderNotifier = nullptr;
    // The notepad, for the Widgets section; may be null.
    INotesWindowController* notes = nullptr;
    // Whether a screen reader runs now (answers at once); may be unset.
    std::function<bool()> screenReaderRunning = {};
};

}  // namespace tolva
