/*
 * Puts real settings, dialog, focus and permission services on top of fakes, so a test can set the
 * answers to alerts, read what was shown and change settings without a desktop. Panes get
 * references to these members, so what a pane writes or asks can be checked on the harness
 * directly. A harness has to outlive the windows built from it.
 */
#pragma once

#include <QCoreApplication>
#include <QSignalSpy>

#include "common/i_settings_window_controller.h"
#include "fakes/fake_alert_presenter.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_permission_probe.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/fake/fake_window_system.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/permissions_service.h"
#include "support/settings_store.h"
#include "support/shortcut_recorder_notifier.h"
#include "ui/settings_window_services.h"

namespace tolva::test {

// The shell services the settings and welcome windows use, made of fakes.
struct UiHarness {
    FakeDefaultsStore defaults;
    FakeScheduler scheduler;
    FakePermissionProbe probe;
    FakeAlertPresenter alerts;
    FakeWindowSystem windowSystem;
    // The services below hold on to the fakes above, so the order of these members matters.
    FocusRestorer focus{windowSystem};
    Dialogs dialogs{alerts, focus};
    SettingsStore settings{defaults, scheduler};
    PermissionsService permissions{probe, dialogs, PermissionsService::Relaunching{}};
    ShortcutRecorderNotifier notifier;
    // "begin" / "end" in the order the notices came.
    QStringList notices;

    UiHarness() {
        // The lambdas capture this, so a harness must not be moved or copied.
        QObject::connect(&notifier, &ShortcutRecorderNotifier::didBegin, [this] { notices << "begin"; });
        QObject::connect(&notifier, &ShortcutRecorderNotifier::didEnd, [this] { notices << "end"; });
    }

    SettingsWindowServices services() {
        return SettingsWindowServices{settings,     permissions, dialogs,   focus,
                                      windowSystem, defaults,    &notifier, nullptr};
    }

    static void settle() {
        // Several rounds, because handling one event can post another.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};

// A settings window that only hands its panes the updater's preferences.
struct SettingsShellStub : ISettingsWindowController {
    explicit SettingsShellStub(UpdaterPreferences& preferences) {
        // Keeps a reference: the preferences have to outlive the stub.
        updaterPreferences = [&preferences] { return &preferences; };
    }
    void show() override {}
    bool isWindowVisible() const override { return false; }
};

}  // namespace tolva::test
