#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QImage>
#include <QString>

#include "common/capture_error.h"
#include "common/capture_result.h"
#include "common/display_snapshot.h"
#include "core/rect.h"

namespace tolva {

class Dialogs;
class PermissionsService;

// What every flow that freezes the displays and lets the user select on them
// (snip, copy text) does the same way: the permission gate before the
// capture, the reading of its outcome, and finding the selected display's
// frozen image.
namespace CaptureGate {

// Refreshes the grants. Without the screen-recording grant it calls
// `permissionRequired` (when set) and answers false; while the grant still
// wants a relaunch the user decides ("Try Anyway" answers true).
bool passes(PermissionsService& permissions, Dialogs& dialogs,
            const std::function<void()>& permissionRequired);

// Why a capture of the displays gives nothing to select on (its error, or
// no displays at all); none when it succeeded.
std::optional<CaptureError> failureOf(const CaptureResult<std::vector<DisplaySnapshot>>& result);

// The text an alert shows for a failed capture: its description, and its
// reason in a paragraph of its own when there is one.
QString failureMessage(const CaptureError& failure);

// The frozen image of the display with this id, if the capture holds one.
const DisplaySnapshot* snapshotOf(const std::vector<DisplaySnapshot>& snapshots, std::uint32_t displayId);

// The alert's text when the display a selection was made on is not in the
// capture any more.
QString displayGoneMessage();

// The selection cut from the frozen image of its display. None when that
// display is not in the capture (`reportError` gets the alert's text) or when
// the selection is too small to `purpose` (only logged, at debug level).
std::optional<QImage> cutSelection(const std::vector<DisplaySnapshot>& snapshots, const Rect& selection,
                                   const DisplayGeometry& display, const char* purpose,
                                   const std::function<void(const QString&)>& reportError);

// A capture worked: a grant that waited for a relaunch needs none after all.
void captureWorked(PermissionsService& permissions);

}  // namespace CaptureGate

}  // namespace tolva
