#pragma once

#include <functional>
#include <vector>

#include "core/image_buffer_pool.h"
#include "core/rect.h"

class QClipboard;

namespace tolva {

class AnnotatedPinRecovery;
class Dialogs;
class FocusRestorer;
class HUD;
class IDisplayList;
class IPinSheets;
class ISaveFilePrompt;
class IScheduler;
class IScreenCaptureService;
class IWindowSystem;
class SettingsStore;

// The services every pin and the pin registry work with. All are owned
// elsewhere and outlive the registry and its pins.
struct PinServices {
    SettingsStore& settings;
    IScheduler& scheduler;
    // The shared toast.
    HUD& hud;
    IPinSheets& sheets;
    ISaveFilePrompt& savePrompt;
    // Application-modal alerts, used when a pin already shows a sheet.
    Dialogs& dialogs;
    FocusRestorer& focus;
    IWindowSystem& windowSystem;
    QClipboard* clipboard = nullptr;
    // The displays; their change is the registry's cue to pull pins back onto
    // the screens. May be null.
    const IDisplayList* displays = nullptr;
    // Live pins only; may be null.
    IScreenCaptureService* capture = nullptr;
    // True while any mouse button is held anywhere on the desktop.
    std::function<bool()> mouseButtonsPressed;
    // Where annotated pins go when the program ends without asking. May be
    // null: nothing is saved.
    AnnotatedPinRecovery* recovery = nullptr;
    // Buffers for flattened copies (copy, save); may be null.
    ImageBufferPool* imagePool = nullptr;
    // Called once the last open pin has been freed: the moment to give
    // memory back. May be empty.
    std::function<void()> lastPinFreed = {};
};

}  // namespace tolva
