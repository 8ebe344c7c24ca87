#pragma once

#include <memory>

#include "app/feature_set.h"

namespace tolva {

class Dialogs;
class FocusRestorer;
class IDefaultsStore;
class IScheduler;
class IWindowSystem;
class PermissionsService;
class SettingsStore;
class ShortcutRecorderNotifier;

// What a feature may be built with: the shared services of the shell, and the
// features built before it.
struct ShellServices {
    SettingsStore& settings;
    PermissionsService& permissions;
    Dialogs& dialogs;
    FocusRestorer& focus;
    IScheduler& scheduler;
    IWindowSystem& windowSystem;
    // The user defaults (a few values live beside the settings record).
    IDefaultsStore& defaults;
    const FeatureSet& built;
    // Where the shortcut recorder announces its recordings.
    ShortcutRecorderNotifier& recorderNotifier;
};

// Builds each feature of the program. The composition root calls these in its
// fixed construction order; a feature this build does not have stays empty.
class IFeatureFactory {
public:
    virtual ~IFeatureFactory() = default;

    virtual std::unique_ptr<ICompareWindowController> makeCompare(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<IRadialMenuController> makeRadial(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<IOcrService> makeOcr(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<IScreenCaptureService> makeCapture(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<IScrollingCaptureController> makeScrolling(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<IFloatController> makeFloats(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<IMediaController> makeMedia(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<IWindowManager> makeWindowManager(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<IPlacementController> makePlacement(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<IScreenDrawController> makeDraw(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<INotesWindowController> makeNotes(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<IMiniCalendarController> makeCalendar(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<ITranslatorController> makeTranslator(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<ILauncherController> makeLauncher(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<IScreenshotWatcher> makeScreenshotWatcher(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<IScreenshotEditorController> makeScreenshotEditor(const ShellServices&) {
        return nullptr;
    }
    virtual std::unique_ptr<ISnipCoordinator> makeSnip(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<IOcrTextPreviewController> makeOcrPreview(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<IOcrRegionCoordinator> makeOcrRegion(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<ISettingsWindowController> makeSettingsWindow(const ShellServices&) { return nullptr; }
    virtual std::unique_ptr<IOnboardingController> makeOnboarding(const ShellServices&) { return nullptr; }
};

}  // namespace tolva
