/*
 * Puts alerts up through the presenter and gives the focus back once they are answered. ask()
 * returns at once and delivers the response to a callback, while runModal() returns the response
 * itself; the other questions go through one of these two, so the focus handling sits there alone.
 * Both note the focus holder before the alert appears, because afterwards the alert itself could
 * be what is found in front.
 */
#include "support/dialogs.h"

#include <QDesktopServices>

#include "support/alert_presenter.h"
#include "support/focus_restorer.h"

namespace tolva {

Dialogs::Dialogs(IAlertPresenter& presenter, FocusRestorer& focus, UrlOpener openUrl)
    : presenter_(presenter), focus_(focus), openUrl_(std::move(openUrl)) {
    if (!openUrl_) openUrl_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void Dialogs::ask(const Alert& alert, std::function<void(int)> done, QWidget* parent) {
    const FocusHolder previous = focus_.rememberHolder();
    // The callback uses `this`, so this object must still exist when the answer arrives. The focus
    // goes back before `done` runs, so a window that `done` opens takes the focus last and keeps
    // it.
    presenter_.show(alert, parent, [this, previous, done = std::move(done)](int response) {
        focus_.giveBack(previous);
        if (done) done(response);
    });
}

void Dialogs::tell(const Alert& alert, QWidget* parent) { ask(alert, {}, parent); }

bool Dialogs::amend(const Alert& shown, const Alert& now) { return presenter_.amend(shown, now); }

int Dialogs::runModal(const Alert& alert, QWidget* parent) {
    const FocusHolder previous = focus_.rememberHolder();
    const int response = presenter_.run(alert, parent);
    focus_.giveBack(previous);
    return response;
}

bool Dialogs::screenRecordingRelaunchNeeded(PermissionsService& service) {
    const int response = runModal(
        {AlertStyle::informational,
         QStringLiteral("Restart to finish enabling screen capture"),
         QStringLiteral("The desktop gives screen capture to a program when it starts. Quit and reopen "
                        "Tarnwick for reliable capture, or try capturing now."),
         {QStringLiteral("Quit and Reopen"), QStringLiteral("Try Anyway"), QStringLiteral("Cancel")}});
    if (response == Alert::kFirstButton) {
        service.relaunch();
        return false;
    }
    // Only "Try Anyway" lets the capture go on; "Cancel" and any other response count as a no.
    return response == Alert::kSecondButton;
}

void Dialogs::information(const QString& title, const QString& message) {
    tell({AlertStyle::informational, title, message, {QStringLiteral("OK")}});
}

void Dialogs::permissionNeeded(PermissionsService::Kind kind, PermissionsService& service) {
    using Kind = PermissionsService::Kind;
    const QUrl settings = PermissionsService::settingsURL(kind);
    QString text = PermissionsService::reason(kind);
    QStringList buttons;
    if (settings.isValid()) {
        if (kind == Kind::screenRecording)
            text += QStringLiteral(
                "\n\nAfter enabling it in your desktop's settings, quit and reopen Tarnwick so the change "
                "takes effect.");
        buttons << QStringLiteral("Open Settings");
    }
    // Without a settings page to open, the alert says why the capability is
    // missing instead.
    const QString why = service.missingReason();
    if (!why.isEmpty()) text += QStringLiteral("\n\n") + why;
    buttons << QStringLiteral("Not Now");

    const UrlOpener open = openUrl_;
    ask({AlertStyle::informational, PermissionsService::title(kind) + QStringLiteral(" access is needed"),
         text, buttons},
        [open, settings](int response) {
            // Without a valid settings address "Not Now" is the only button and therefore the
            // first one, so the response alone cannot tell the two apart; checking `settings` as
            // well keeps "Not Now" from opening anything.
            if (settings.isValid() && response == Alert::kFirstButton) open(settings);
        });
}

}  // namespace tolva
