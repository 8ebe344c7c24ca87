/*
 * Gives pin tests their services, so that a test decides what the clock, dialogs, windows and
 * mouse do. PinTestServices owns the fakes and the stores built on them, and services() hands them
 * over as one PinServices, together with the application's own clipboard. A sheet is recorded by
 * present(), and its callback waits until the test calls answer() or endSheets() comes for its
 * window.
 */
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QUuid>

#include "common/i_save_file_prompt.h"
#include "fakes/fake_alert_presenter.h"
#include "harness/test_environment.h"
#include "pins/annotated_pin_recovery.h"
#include "pins/i_pin_sheets.h"
#include "pins/pin_services.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_display_list.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/fake/fake_window_system.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "support/settings_store.h"
#include "fakes/scripted_save_prompt.h"

namespace tolva::test {

// Sheets that the test answers: each one waits until answer() is called.
class FakePinSheets final : public IPinSheets {
public:
    struct Shown {
        QWidget* window;
        Alert alert;
        int defaultButton;
    };
    std::vector<Shown> shown;
    // Windows that count as showing a sheet of their own (a save dialog).
    std::vector<QWidget*> busyWindows;
    int ended = 0;
    std::function<void(const Shown&)> whileShown;

    // pendingWindow_ keeps its value after the answer, so the queue has to be checked as well.
    bool hasSheet(QWidget* window) const override {
        for (QWidget* w : busyWindows)
            if (w == window) return true;
        return !pending_.empty() && pendingWindow_ == window;
    }
    void present(QWidget* window, const Alert& alert, int defaultButton, std::function<void(int)> done) override {
        shown.push_back({window, alert, defaultButton});
        pending_.push_back(std::move(done));
        pendingWindow_ = window;
        // Runs once the callback is queued, so the hook may call answer() itself.
        if (whileShown) whileShown(shown.back());
    }
    void endSheets(QWidget* window) override {
        ++ended;
        if (!pending_.empty() && pendingWindow_ == window) answer(Alert::kFirstButton + 1);
    }
    bool isUp() const { return !pending_.empty(); }
    void answer(int response) {
        // Needs a waiting sheet, as front() of an empty deque is undefined. The callback leaves
        // the queue before it runs, so it can present the next sheet.
        std::function<void(int)> done = std::move(pending_.front());
        pending_.pop_front();
        done(response);
    }

private:
    std::deque<std::function<void(int)>> pending_;
    QWidget* pendingWindow_ = nullptr;
};

// Every service a pin or the registry needs, faked where the desktop is
// involved.
struct PinTestServices {
    // Members are built from top to bottom, so the order matters: settings takes defaults and
    // scheduler, and dialogs takes alerts and focus.
    FakeScheduler scheduler;
    FakeDefaultsStore defaults;
    SettingsStore settings{defaults, scheduler};
    HUD hud{scheduler, [] { return true; }, [] { return QPoint(10, 10); }};
    FakePinSheets sheets;
    ScriptedSavePrompt savePrompt;
    FakeAlertPresenter alerts;
    FakeWindowSystem windowSystem;
    FocusRestorer focus{windowSystem};
    Dialogs dialogs{alerts, focus};
    FakeDisplayList displays;
    // A folder of its own for every test.
    QString recoveryBase = sandboxRoot() + QStringLiteral("/recovery-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    AnnotatedPinRecovery recovery{defaults, recoveryBase, [this] { return scheduler.wallNow(); }};
    bool mouseDown = false;

    // The mouse closure and the clock in recovery hold this, so the struct must stay in place and
    // outlive their users. mouseDown is read at the time of the call, so a test can change it
    // later.
    PinServices services() {
        return PinServices{settings,     scheduler,   hud,        sheets,  savePrompt,
                           dialogs,      focus,       windowSystem, QGuiApplication::clipboard(),
                           &displays,    nullptr,     [this] { return mouseDown; },
                           &recovery};
    }

    template <typename F>
    void changeSettings(F change) {
        AppSettings next = settings.settings();
        change(next);
        settings.setSettings(std::move(next));
    }
};

}  // namespace tolva::test
