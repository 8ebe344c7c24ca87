#pragma once

#include <functional>
#include <memory>

#include "app/feature_set.h"
#include "common/launcher_action.h"
#include "core/hotkey_action.h"
#include "core/launcher_activity.h"

namespace tolva {

// Runs the user's actions: the one switch over every shortcut action (global
// shortcuts and the wheel), the two widget toggles, the palette's entry points
// with their own rules (close first or stay open, hand focus back first or
// not), and the live state the palette and the wheel show.
class ActionDispatcher {
public:
    // Operations of the composition root that several entry points share.
    struct ShellOperations {
        std::function<void()> pinFromClipboard;
        std::function<void()> promptPinFile;
        std::function<void()> promptSaveLastSnipAsPreset;
        std::function<void()> comparePins;
        std::function<void()> showSettings;
        std::function<void()> showOnboarding;
        std::function<void()> showQuickStart;
        std::function<void()> unlockClickThrough;
        std::function<void()> copyDiagnostics;
    };

    ActionDispatcher(FeatureSet& features, ShellOperations operations);
    ~ActionDispatcher() { *alive_ = false; }
    ActionDispatcher(const ActionDispatcher&) = delete;
    ActionDispatcher& operator=(const ActionDispatcher&) = delete;

    void handle(HotkeyAction action);
    void toggleNotes();
    void toggleCalendar();
    void toggleDrawing();
    void performLauncherAction(const LauncherAction& action);
    void performLauncherHotkey(HotkeyAction action);
    LauncherActivity launcherSnapshot() const;

    // Stops whatever would sit on top of a new capture.
    void prepareCapture();
    // prepareCapture(), then the snip flow for one of the five capture actions.
    void startCapture(HotkeyAction action);

private:
    void handleClickThrough();
    void paletteClickThrough();
    // Hides the palette, hands focus back, and runs `then` once the previous
    // application is in front; nothing runs when the dispatcher is gone.
    void afterPaletteFocusReturns(std::function<void()> then);
    bool drawingActive() const;
    bool placing() const;

    FeatureSet& f_;
    ShellOperations ops_;
    // Closures handed to the palette check this before touching anything.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tolva
