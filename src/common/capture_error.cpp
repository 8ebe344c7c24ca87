/*
 * Turns each kind of capture failure into its fixed user-facing text, and gives out the platform's
 * own text separately.
 */
#include "common/capture_error.h"

namespace tolva {

QString CaptureError::errorDescription() const {
    switch (kind_) {
        case Kind::captureFailed:
            return QStringLiteral("The screen could not be captured.");
        case Kind::permissionDenied:
            return QStringLiteral(
                "This desktop does not let Tarnwick capture the screen. Tarnwick needs an X11 (Xorg) "
                "session; after switching to one, open Tarnwick again.");
        case Kind::noDisplays:
            return QStringLiteral("No displays are available to capture.");
        case Kind::windowUnavailable:
            return QStringLiteral("That window or region is no longer available.");
    }
    // Reached by a value outside the enum.
    return {};
}

// An empty platform text counts as none, so callers don't add a blank reason.
std::optional<QString> CaptureError::failureReason() const {
    if (kind_ == Kind::captureFailed && !underlying_.isEmpty()) return underlying_;
    return std::nullopt;
}

}  // namespace tolva
