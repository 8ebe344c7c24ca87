#pragma once

#include <functional>

#include <QUrl>

#include "support/alert.h"
#include "support/permissions_service.h"

class QWidget;

namespace tolva {

class FocusRestorer;
class IAlertPresenter;

// The program's alerts. Every one follows the same pattern: remember the
// window or program in front, bring ours forward above other windows, and
// once the user has answered give the focus back to what had it (unless that
// program has quit). Alerts never block the program's other windows (see
// IAlertPresenter): the one asked by a window is modal to that window only.
class Dialogs {
public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    Dialogs(IAlertPresenter& presenter, FocusRestorer& focus, UrlOpener openUrl = {});

    // Asks and returns at once; `done` gets the response once the user has
    // answered and the focus is back. `parent` is the window that asks.
    void ask(const Alert& alert, std::function<void(int response)> done, QWidget* parent = nullptr);
    // An alert whose answer changes nothing ("OK" only).
    void tell(const Alert& alert, QWidget* parent = nullptr);
    // Changes an alert asked earlier that is up or waiting (see
    // IAlertPresenter::amend); false when it was answered.
    bool amend(const Alert& shown, const Alert& now);
    // For the callers that must have the answer before they go on: waits for
    // it in a local event loop (see IAlertPresenter::run).
    int runModal(const Alert& alert, QWidget* parent = nullptr);

    // Asked before a capture while a new screen-reading grant may need a
    // relaunch: true to capture now, false to stop (the relaunch, when
    // chosen, has started or shown why not).
    bool screenRecordingRelaunchNeeded(PermissionsService& service);
    void information(const QString& title, const QString& message);
    void permissionNeeded(PermissionsService::Kind kind, PermissionsService& service);

private:
    IAlertPresenter& presenter_;
    FocusRestorer& focus_;
    UrlOpener openUrl_;
};

}  // namespace tolva
