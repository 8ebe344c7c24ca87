#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "common/capture_error.h"
#include "common/capture_result.h"
#include "common/display_snapshot.h"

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

}  // namespace CaptureGate

}  // namespace tolva
