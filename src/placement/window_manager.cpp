/*
 * Captures the focused window as a placement target and later writes a chosen frame to it. Both
 * steps clear the last error, check the permission and read the displays afresh. Conditions such
 * as no focused window go out through onStatus, while a failed read or write is kept in lastError_
 * until takeLastError collects it. Frames here are in y-up screen space; what writer_ reads back
 * is y down and is converted with the context's primary height.
 */
#include "placement/window_manager.h"

#include <algorithm>
#include <cmath>

#include "core/coordinate_conversion.h"
#include "platform/display_list.h"
#include "platform/window_mover.h"
#include "platform/window_system.h"
#include "support/log.h"
#include "support/permissions_service.h"

namespace tolva {

namespace {

// Below this a window is of no use to anyone.
constexpr double kMinimumWidth = 80;
constexpr double kMinimumHeight = 60;
// A window this close to its display's visible frame counts as maximised.
constexpr double kMaximizedTolerance = 4;
constexpr double kMinimumStepWidth = 160;
// What the window manager reports when no window manager moves windows for
// others: no window can be reached at all.
constexpr int kErrorNoWindowManager = -25211;

const QString kActionName = QStringLiteral("Mouse placement");

// Used for the log. The casts cut fractions toward zero, so a width of 99.8 reads 99.
QString frameText(const std::optional<Rect>& frame) {
    if (!frame) return QStringLiteral("unknown");
    return QStringLiteral("%1,%2 %3x%4")
        .arg(qint64(frame->minX()))
        .arg(qint64(frame->minY()))
        .arg(qint64(frame->width()))
        .arg(qint64(frame->height()));
}

}  // namespace

WindowManager::WindowManager(PermissionsService& permissions, IWindowSystem& windowSystem,
                             IWindowMover& mover, const IDisplayList& displays)
    : permissions_(permissions),
      windowSystem_(windowSystem),
      mover_(mover),
      displays_(displays),
      writer_(mover) {}

// A moved-from optional still counts as holding a value, so the reset is what makes an error come
// out only once.
std::optional<QString> WindowManager::takeLastError() {
    std::optional<QString> error = std::move(lastError_);
    lastError_.reset();
    return error;
}

void WindowManager::status(const QString& text) {
    if (onStatus) onStatus(text);
}

// Refreshes first, because the permission can change while the program runs. On false the callback
// has already been told, so callers just stop.
bool WindowManager::ensureAccessibilityPermission() {
    permissions_.refresh();
    if (permissions_.accessibilityGranted()) return true;
    qCInfo(Log::window, "Window action ignored: Accessibility permission is missing");
    if (onPermissionRequired) onPermissionRequired();
    return false;
}

std::optional<AXWindow> WindowManager::focusedWindow() {
    const std::optional<RunningApplication> app = windowSystem_.frontmostApplication();
    if (!app) {
        status(QStringLiteral("No window is focused."));
        qCDebug(Log::window, "Window action ignored: no frontmost application");
        return std::nullopt;
    }
    if (app->pid == windowSystem_.ownProcessId()) {
        status(QStringLiteral("Tarnwick is frontmost. Focus another app's window first."));
        qCDebug(Log::window, "Window action ignored: Tarnwick is frontmost");
        return std::nullopt;
    }
    // The substitute name travels on in the returned AXWindow, so later messages about this window
    // have a subject too.
    const QString name = app->name.isEmpty() ? QStringLiteral("the app") : app->name;
    int error = 0;
    // When no window can be moved at all, the permission is read again, since it may have gone
    // since the caller's check.
    if (!mover_.canMoveWindows()) {
        error = kErrorNoWindowManager;
        permissions_.refresh();
        if (!permissions_.accessibilityGranted() && onPermissionRequired) onPermissionRequired();
    } else if (mover_.isMovable(app->window)) {
        return AXWindow{app->window, app->pid, name};
    }
    // Both failures give the user the same text; the logged code tells them apart, 0 for a window
    // that is not movable and -25211 when none can be moved.
    status(name + QStringLiteral(" has no focused window."));
    qCDebug(Log::window, "Window action ignored: %s has no focused window (error %d)", qUtf8Printable(name),
            error);
    return std::nullopt;
}

std::optional<PlacementTarget> WindowManager::capturePlacementTarget() {
    lastError_.reset();
    if (!ensureAccessibilityPermission()) return std::nullopt;
    const auto context = WindowDisplayContext::current(displays_.displays());
    if (!context || context->displays.empty()) {
        status(QStringLiteral("No displays are available."));
        return std::nullopt;
    }
    const std::optional<AXWindow> window = focusedWindow();
    if (!window) return std::nullopt;
    // The frame is read y down and stored in the target y up, the same space as the frames that
    // applyPlacement takes.
    const std::optional<Rect> frame = writer_.readFrame(*window);
    if (!frame) {
        lastError_ = QStringLiteral("The window's position could not be read.");
        qCWarning(Log::window, "Mouse placement could not read %s", qUtf8Printable(window->appName));
        return std::nullopt;
    }
    return PlacementTarget{*window,
                           CoordinateConversion::accessibilityToAppKit(*frame, context->primaryScreenHeight),
                           window->appName};
}

// There is no return value: a refusal shows through onStatus or the permission callback, a failed
// write through lastError_. The displays are read again because they may have changed since the
// capture.
void WindowManager::applyPlacement(const Rect& frame, const PlacementTarget& target) {
    lastError_.reset();
    if (!ensureAccessibilityPermission()) return;
    const auto context = WindowDisplayContext::current(displays_.displays());
    if (!context) {
        status(QStringLiteral("No displays are available."));
        return;
    }
    // Refused before the window is touched: 79 by 500 fails on the width alone, 80 by 60 passes.
    if (frame.width() < kMinimumWidth || frame.height() < kMinimumHeight) {
        status(QStringLiteral("That region is too small for a window."));
        return;
    }
    write(frame, target.window, *context, kActionName);
}

// Tries the frame directly, then, for a maximised window, by way of a smaller frame on the same
// display. If that fails too, the window is sent back to the frame read at the start.
bool WindowManager::write(const Rect& frame, const AXWindow& window, const WindowDisplayContext& context,
                          const QString& actionName) {
    if (frame.width() < 1 || frame.height() < 1) {
        lastError_ = QStringLiteral("The window cannot fit on this display.");
        qCWarning(Log::window, "Refusing an invalid target frame for %s", qUtf8Printable(window.appName));
        return false;
    }
    const double height = context.primaryScreenHeight;
    bool done = false;
    bool heldInPlace = false;
    // Without a readable frame there is nothing to compare with the display and nowhere to return
    // to, so one plain write is made.
    if (const std::optional<Rect> read = writer_.readFrame(window); !read) {
        done = writer_.setAppKitFrame(window, frame, height);
        // Must be asked right after the write, because the next setAppKitFrame clears the flag.
        heldInPlace = !done && writer_.lastWriteWasHeldInPlace();
    } else {
        const Rect current = CoordinateConversion::accessibilityToAppKit(*read, height);
        done = writer_.setAppKitFrame(window, frame, height);
        heldInPlace = !done && writer_.lastWriteWasHeldInPlace();
        if (!done) {
            if (const auto step = maximizedIntermediate(current, frame, context)) {
                const bool stepped = writer_.setAppKitFrame(window, *step, height);
                done = stepped && writer_.setAppKitFrame(window, frame, height);
                // A window that took the stepping stone can be moved after all.
                if (stepped) heldInPlace = false;
                // A failed second write goes back at most to the stepping stone, which was the
                // window's frame when that write began. This extra write returns it to where it
                // stood first.
                if (!done) writer_.setAppKitFrame(window, current, height);
            }
        }
    }
    if (done) {
        qCDebug(Log::window, "Applied %s to %s", qUtf8Printable(actionName), qUtf8Printable(window.appName));
        return true;
    }
    if (heldInPlace)
        // The window manager did not move it at all: the program never saw
        // a request (a tiling window manager keeps its tiled windows where
        // it put them).
        lastError_ = QStringLiteral("The window manager keeps this window of %1 where it is; a tiling window manager "
                                    "does so with the windows it tiles. Make the window floating to place it.")
                         .arg(window.appName);
    else
        lastError_ = window.appName +
                     QStringLiteral(" did not accept the new frame. Some apps (Electron, Java, full-screen "
                                    "windows) refuse to be resized by other apps.");
    // Read after all attempts, so the log shows where the window really ended up.
    std::optional<Rect> actual = writer_.readFrame(window);
    if (actual) actual = CoordinateConversion::accessibilityToAppKit(*actual, height);
    qCWarning(Log::window, "Window write failed for %s during %s; actual frame %s",
              qUtf8Printable(window.appName), qUtf8Printable(actionName), qUtf8Printable(frameText(actual)));
    return false;
}

// Gives half of the display at full height as a stepping stone, or nothing when the window is not
// maximised or the target is nearly the frame it already has.
std::optional<Rect> WindowManager::maximizedIntermediate(const Rect& current, const Rect& target,
                                                         const WindowDisplayContext& context) {
    if (context.displays.empty()) return std::nullopt;
    // The display is the one whose visible frame holds the window's midpoint; the first display
    // stands in when none does.
    Rect visible = context.displays.front().visibleFrame;
    for (const DisplayGeometry& d : context.displays) {
        if (d.visibleFrame.contains(current.mid())) {
            visible = d.visibleFrame;
            break;
        }
    }
    if (!WindowFrameWriter::framesAreClose(current, visible, kMaximizedTolerance)) return std::nullopt;
    if (WindowFrameWriter::framesAreClose(current, target, kMaximizedTolerance)) return std::nullopt;
    // Half the display, but at least 160 and at most the full width: 1920 gives 960, 300 gives 160
    // and 100 gives 100.
    const double width =
        std::min(std::max(std::round(visible.width() / 2), kMinimumStepWidth), visible.width());
    // Picks the side the target is on. With a visible frame from 0 to 1920, a target from 1280 to
    // 1920 has its middle at 1600, past 960, so the step starts at 960. A centred target uses the
    // left side.
    const double x = target.midX() > visible.midX() ? visible.midX() : visible.minX();
    return Rect(x, visible.minY(), width, visible.height());
}

}  // namespace tolva
