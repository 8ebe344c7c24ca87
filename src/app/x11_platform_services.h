#pragma once

#include <QCoreApplication>

#include "platform/linux/ini_defaults_store.h"
#include "platform/linux/xdg_autostart_login_item.h"
#include "platform/qt_clipboard.h"
#include "platform/qt_display_list.h"
#include "platform/qt_scheduler.h"
#include "platform/x11/x11_fn_key_source.h"
#include "platform/x11/x11_global_hotkeys.h"
#include "platform/x11/x11_key_down_monitor.h"
#include "platform/x11/x11_keyboard_state_notices.h"
#include "platform/x11/x11_permission_probe.h"
#include "platform/x11/x11_stacking_keeper.h"
#include "platform/x11/x11_window_system.h"
#include "support/qt_alert_presenter.h"

namespace tolva {

// The real platform the shell's `AppPlatform` is made of on an X11 desktop,
// built in this order and torn down in reverse. The program derives from it;
// so do the X11 tests that run the real shell.
struct X11PlatformServices {
    QtScheduler scheduler;
    IniDefaultsStore defaults;
    X11WindowSystem windowSystem;
    X11PermissionProbe permissionProbe;
    QtAlertPresenter alerts{windowSystem};
    X11GlobalHotkeys globalHotkeys;
    X11KeyboardStateNotices keyboardStateNotices;
    X11FnKeySource fnKeys;
    QtClipboard clipboard;
    X11KeyDownMonitor keyDownMonitor;
    XdgAutostartLoginItem loginItem{QCoreApplication::applicationFilePath()};
    QtDisplayList displays;
    X11StackingKeeper stacking;
};

}  // namespace tolva
