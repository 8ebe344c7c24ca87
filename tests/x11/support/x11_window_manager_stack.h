#pragma once

#include <QUrl>

#include "fakes/fake_alert_presenter.h"
#include "placement/window_manager.h"
#include "platform/qt_display_list.h"
#include "platform/x11/x11_window_mover.h"
#include "platform/x11/x11_window_system.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/permissions_service.h"

namespace tolva::test {

// The program's window manager over the real X server: its window system,
// mover and displays, with the permissions `Probe` answers and any alert
// recorded rather than shown. A fixture derives from it, so that all of it
// is there before the fixture's own members.
template <typename Probe>
struct X11WindowManagerStack {
    Probe probe;
    X11WindowSystem windowSystem;
    FakeAlertPresenter presenter;
    FocusRestorer focus{windowSystem};
    Dialogs dialogs{presenter, focus, [](const QUrl&) { return true; }};
    PermissionsService permissions{probe, dialogs, {}};
    QtDisplayList displays;
    X11WindowMover mover{[this] { return displays.screenSpace().primaryGeometry().topLeft(); }};
    WindowManager manager{permissions, windowSystem, mover, displays};
};

}  // namespace tolva::test
