#pragma once

#include <memory>

#include "common/i_compare_window_controller.h"
#include "common/i_float_controller.h"
#include "common/i_launcher_controller.h"
#include "common/i_media_controller.h"
#include "common/i_mini_calendar_controller.h"
#include "common/i_notes_window_controller.h"
#include "common/i_onboarding_controller.h"
#include "common/i_ocr_region_coordinator.h"
#include "common/i_ocr_service.h"
#include "common/i_ocr_text_preview_controller.h"
#include "common/i_pin_state.h"
#include "common/i_placement_controller.h"
#include "common/i_radial_menu_controller.h"
#include "common/i_screen_capture_service.h"
#include "common/i_screen_draw_controller.h"
#include "common/i_screenshot_editor_controller.h"
#include "common/i_screenshot_watcher.h"
#include "common/i_settings_window_controller.h"
#include "common/i_scrolling_capture_controller.h"
#include "common/i_snip_coordinator.h"
#include "common/i_translator_controller.h"
#include "common/i_window_manager.h"

namespace tolva {

// The feature controllers the shell owns and drives. A feature that is not
// part of this build is left empty, and the actions that need it do nothing.
struct FeatureSet {
    std::unique_ptr<ICompareWindowController> compare;
    std::unique_ptr<IRadialMenuController> radial;
    // The one text recogniser, shared by the copy-text flow and the pins.
    std::unique_ptr<IOcrService> ocr;
    // The one screenshot service; the features built after it use it.
    std::unique_ptr<IScreenCaptureService> capture;
    std::unique_ptr<IScrollingCaptureController> scrolling;
    std::unique_ptr<IFloatController> floats;
    std::unique_ptr<IMediaController> media;
    std::unique_ptr<IWindowManager> windowManager;
    std::unique_ptr<IPlacementController> placement;
    std::unique_ptr<IScreenDrawController> draw;
    std::unique_ptr<INotesWindowController> notes;
    std::unique_ptr<IMiniCalendarController> calendar;
    std::unique_ptr<ITranslatorController> translator;
    std::unique_ptr<ILauncherController> launcher;
    std::unique_ptr<IScreenshotWatcher> screenshotWatcher;
    std::unique_ptr<IScreenshotEditorController> screenshotEditor;
    std::unique_ptr<ISnipCoordinator> snip;
    std::unique_ptr<IOcrTextPreviewController> ocrPreview;
    std::unique_ptr<IOcrRegionCoordinator> ocrRegion;
    std::unique_ptr<ISettingsWindowController> settingsWindow;
    std::unique_ptr<IOnboardingController> onboarding;
};

}  // namespace tolva
