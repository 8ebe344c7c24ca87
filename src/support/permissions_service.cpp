/*
 * Holds the last known state of two capabilities as the probe reports them, and signals before
 * that state changes. The constructor takes the first reading, refresh() compares later ones with
 * it, and request() asks the probe and then refreshes. A screen grant that appears between two
 * readings raises the relaunch flag. relaunch() starts a helper shell that waits for this process
 * to end and then runs the program again.
 */
#include "support/permissions_service.h"

#include <QCoreApplication>

#include "platform/permission_probe.h"
#include "support/alert.h"
#include "support/dialogs.h"

namespace tolva {

QString PermissionsService::rawValue(Kind kind) {
    return kind == Kind::screenRecording ? QStringLiteral("screenRecording")
                                         : QStringLiteral("accessibility");
}

QString PermissionsService::title(Kind kind) {
    return kind == Kind::screenRecording ? QStringLiteral("Screen capture")
                                         : QStringLiteral("Window control");
}

QString PermissionsService::reason(Kind kind) {
    return kind == Kind::screenRecording
               ? QStringLiteral(
                     "Needed to capture the region you snip. Captures are made locally and never "
                     "leave your computer.")
               : QStringLiteral(
                     "Needed to move and resize windows in other apps. Only window geometry is changed.");
}

QUrl PermissionsService::settingsURL(Kind) { return {}; }

// The last grant starts equal to the first reading, so a grant already held at the start does not
// call for a relaunch. It is copied from a member declared before it, an order that has to stay.
PermissionsService::PermissionsService(IPermissionProbe& probe, Dialogs& dialogs, Relaunching relaunching)
    : probe_(probe),
      dialogs_(dialogs),
      relaunching_(std::move(relaunching)),
      screenRecordingGranted_(probe.screenRecordingGranted()),
      accessibilityGranted_(probe.accessibilityTrusted(false)),
      lastScreenRecordingGrant_(screenRecordingGranted_) {}

void PermissionsService::setScreenRecordingNeedsRelaunch(bool value) {
    // Sent before the assignment, so a directly connected slot still reads the old value. It is
    // sent even when the value stays the same.
    emit willChange();
    screenRecordingNeedsRelaunch_ = value;
}

QString PermissionsService::missingReason() const { return probe_.missingReason(); }

void PermissionsService::refresh() {
    // An observer that checks again while a check runs is ignored.
    if (isRefreshing_) return;
    isRefreshing_ = true;

    // Only the step from no grant to a grant raises the flag. Readings of true and true leave it
    // alone, so once a working capture has cleared it, it stays cleared; a reading of false clears
    // it too.
    const bool grant = probe_.screenRecordingGranted();
    if (!grant)
        setScreenRecordingNeedsRelaunch(false);
    else if (!lastScreenRecordingGrant_)
        setScreenRecordingNeedsRelaunch(true);
    lastScreenRecordingGrant_ = grant;

    const bool trust = probe_.accessibilityTrusted(false);
    if (screenRecordingGranted_ != grant) {
        emit willChange();
        screenRecordingGranted_ = grant;
    }
    if (accessibilityGranted_ != trust) {
        emit willChange();
        accessibilityGranted_ = trust;
    }
    isRefreshing_ = false;
}

void PermissionsService::request(Kind kind) {
    // Remembers that the kind was asked for, whatever the outcome.
    requested_.insert(kind);
    if (kind == Kind::accessibility)
        probe_.accessibilityTrusted(true);
    else if (!probe_.screenRecordingGranted())
        probe_.requestScreenRecording();
    // Picks up a grant that is already there when the request returns.
    refresh();
}

QString PermissionsService::relaunchScript(int steps) {
    // The process id and the program come in as arguments, never as text
    // spliced into the script.
    return QStringLiteral(
               "i=0\n"
               "while kill -0 \"$1\" 2>/dev/null && [ \"$i\" -lt %1 ]; do sleep 0.2; i=$((i+1)); done\n"
               "if kill -0 \"$1\" 2>/dev/null; then exit 0; fi\n"
               "exec \"$2\"")
        .arg(steps);
}

void PermissionsService::relaunch() {
    if (!relaunching_.isInstalled || !relaunching_.isInstalled()) {
        dialogs_.tell({AlertStyle::informational,
                           QStringLiteral("Relaunch needed"),
                           QStringLiteral("Quit and reopen Tarnwick to finish enabling screen capture."),
                           {QStringLiteral("OK")}});
        return;
    }
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QString error;
    // With "sh -c", the word after the script becomes $0, so the extra "sh" makes the process id
    // $1 and the program $2. Without a starter this is false and the error stays empty.
    const bool started = relaunching_.startDetached &&
                         relaunching_.startDetached(QStringLiteral("/bin/sh"),
                                                    {QStringLiteral("-c"), relaunchScript(),
                                                     QStringLiteral("sh"), pid, relaunching_.executablePath},
                                                    &error);
    if (started) {
        // Termination is asked for only once the helper is running, as otherwise nothing would
        // reopen the program.
        if (relaunching_.requestTermination) relaunching_.requestTermination();
        return;
    }
    dialogs_.tell({AlertStyle::warning,
                       QStringLiteral("Could not reopen Tarnwick"),
                       error + QStringLiteral("\n\nQuit the app manually and open it again."),
                       {QStringLiteral("OK")}});
}

}  // namespace tolva
