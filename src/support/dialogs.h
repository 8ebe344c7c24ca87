#pragma once

#include <functional>

#include <QUrl>

#include "support/alert.h"
#include "support/permissions_service.h"

namespace tolva {

class FocusRestorer;
class IAlertPresenter;

// The application-modal alerts. Every one follows the same pattern: remember
// the program in front, bring ours forward above other windows, wait for the
// answer, then give the focus back to that program (unless it has quit).
class Dialogs {
public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    Dialogs(IAlertPresenter& presenter, FocusRestorer& focus, UrlOpener openUrl = {});

    // The pattern itself, for every application-modal alert of the program.
    int runModal(const Alert& alert);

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
