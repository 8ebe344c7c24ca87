#pragma once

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
};

}  // namespace tolva
