#pragma once

#include <QDir>
#include <QGuiApplication>

#include "common/png_save_file_prompt.h"
#include "harness/test_environment.h"
#include "pins/pin_services.h"
#include "pins/qt_pin_sheets.h"
#include "platform/linux/ini_defaults_store.h"
#include "platform/qt_display_list.h"
#include "platform/qt_scheduler.h"
#include "platform/x11/x11_pointer_buttons.h"
#include "platform/x11/x11_window_system.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "support/qt_alert_presenter.h"
#include "support/settings_store.h"

namespace tolva::test {

// What pins are built on in the X11 tests: the real window system, alerts,
// sheets, displays and clipboard, on real time, with settings kept in
// `settingsFile` of the test's sandbox. A fixture derives from it, so that
// all of it is there before the pins' controller the fixture builds.
struct X11PinServices {
    explicit X11PinServices(const QString& settingsFile)
        : defaults(QDir(sandboxRoot()).filePath(settingsFile)) {}

    // The pins' services, reading live pins from `capture` (none: no live pins).
    PinServices services(IScreenCaptureService* capture = nullptr) {
        return PinServices{settings,  scheduler,    hud,
                           sheets,    savePrompt,   dialogs,
                           focus,     windowSystem, QGuiApplication::clipboard(),
                           &displays, capture,      [] { return X11PointerButtons::anyPressed(); }};
    }

    QtScheduler scheduler;
    IniDefaultsStore defaults;
    SettingsStore settings{defaults, scheduler};
    X11WindowSystem windowSystem;
    HUD hud{scheduler, [] { return false; }};
    QtPinSheets sheets;
    PngSaveFilePrompt savePrompt;
    QtAlertPresenter alerts{windowSystem};
    FocusRestorer focus{windowSystem};
    Dialogs dialogs{alerts, focus};
    QtDisplayList displays;
};

}  // namespace tolva::test
