#pragma once

#include <functional>

class QMenuBar;
class QWidget;

namespace tolva {

struct CapturePreset;
class UpdaterPreferences;

// The settings window: built on its first showing and kept for the run.
class ISettingsWindowController {
public:
    virtual ~ISettingsWindowController() = default;
    // Shows the window in front with the keyboard focus (builds it the first time).
    virtual void show() = 0;
    virtual bool isWindowVisible() const = 0;

    // Set by the composition root before the first show().
    std::function<void(const CapturePreset&)> onRunCapturePreset;
    std::function<void()> onSaveLastSnipAsPreset;
    // The application menu as a menu bar for the window.
    std::function<QMenuBar*(QWidget*)> makeMenuBar;
    // The automatic-update switch; null when this build has no updater.
    std::function<UpdaterPreferences*()> updaterPreferences;
};

}  // namespace tolva
