/*
 * Holds the stateless steps around a display capture: passes comes before it, failureOf and
 * failureMessage read its outcome, and cutSelection takes the user's selection from the frozen
 * images.
 */
#include "common/capture_gate.h"

#include "common/capture_log.h"
#include "core/snip_geometry.h"
#include "support/dialogs.h"
#include "support/permissions_service.h"

namespace tolva::CaptureGate {

bool passes(PermissionsService& permissions, Dialogs& dialogs,
            const std::function<void()>& permissionRequired) {
    // Both checks below read the grants, so they are refreshed first.
    permissions.refresh();
    if (!permissions.screenRecordingGranted()) {
        if (permissionRequired) permissionRequired();
        return false;
    }
    if (permissions.screenRecordingNeedsRelaunch()) return dialogs.screenRecordingRelaunchNeeded(permissions);
    return true;
}

// Checks ok() first, because value() throws on a result holding an error.
std::optional<CaptureError> failureOf(const CaptureResult<std::vector<DisplaySnapshot>>& result) {
    if (!result.ok()) return result.error();
    if (result.value().empty()) return CaptureError::noDisplays();
    return std::nullopt;
}

QString failureMessage(const CaptureError& failure) {
    QString message = failure.errorDescription();
    // A captureFailed carrying "timeout" gives its description, a blank line, then "timeout".
    if (const std::optional<QString> reason = failure.failureReason(); reason && !reason->isEmpty())
        message += QStringLiteral("\n\n") + *reason;
    return message;
}

// The pointer leads into `snapshots` and is valid as long as that vector is alive and unchanged.
const DisplaySnapshot* snapshotOf(const std::vector<DisplaySnapshot>& snapshots, std::uint32_t displayId) {
    for (const DisplaySnapshot& s : snapshots)
        if (s.display.id == displayId) return &s;
    return nullptr;
}

QString displayGoneMessage() { return QStringLiteral("The selected display is no longer available."); }

// Both failures return none, so a caller needing to tell them apart has to watch reportError.
std::optional<QImage> cutSelection(const std::vector<DisplaySnapshot>& snapshots, const Rect& selection,
                                   const DisplayGeometry& display, const char* purpose,
                                   const std::function<void(const QString&)>& reportError) {
    const DisplaySnapshot* snapshot = snapshotOf(snapshots, display.id);
    if (!snapshot) {
        if (reportError) reportError(displayGoneMessage());
        return std::nullopt;
    }
    std::optional<QImage> image = SnipGeometry::crop(snapshot->image, selection, display);
    if (!image) qCDebug(captureLog, "Selection too small to %s", purpose);
    return image;
}

void captureWorked(PermissionsService& permissions) {
    // Writes only when the mark is set, so ordinary captures leave the permissions untouched.
    if (permissions.screenRecordingNeedsRelaunch()) permissions.setScreenRecordingNeedsRelaunch(false);
}

}  // namespace tolva::CaptureGate
