#pragma once

#include <QUrl>

#include "fakes/fake_alert_presenter.h"
#include "platform/fake/fake_permission_probe.h"
#include "platform/fake/fake_window_system.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/permissions_service.h"

namespace tolva {

// The dialogs and permission checks a capture flow asks before it freezes
// the displays, over fakes: screen recording granted to start with, alerts
// answered by the script in `presenter`, and a copy that cannot relaunch
// itself. A fixture derives from it, so that all of it is there before the
// flow the fixture builds.
struct FakePermissionStack {
    FakePermissionProbe probe = [] {
        FakePermissionProbe p;
        p.screenRecording = true;
        return p;
    }();
    FakeWindowSystem windowSystem;
    FakeAlertPresenter presenter;
    FocusRestorer focus{windowSystem};
    Dialogs dialogs{presenter, focus, [](const QUrl&) { return true; }};
    PermissionsService permissions{
        probe, dialogs, PermissionsService::Relaunching{[] { return false; }, QString(), {}, [] {}}};
};

}  // namespace tolva
