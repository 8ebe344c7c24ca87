#include "placement/window_frame_writer.h"

#include <cmath>

#include "core/coordinate_conversion.h"
#include "placement/zone_fit.h"
#include "platform/window_mover.h"
#include "support/log.h"

namespace tolva {

namespace {

// A window manager that counts the decorations differently (i3 takes the
// corner for the client's) lands the window off by their size; the next
// request asks that much further. Larger misses are the program's own doing
// and are asked again unchanged.
constexpr double kLargestCorrection = 64;

double correction(double wanted, double got) {
    const double miss = wanted - got;
    return std::abs(miss) <= kLargestCorrection ? miss : 0;
}

QRectF corrected(const QRectF& asked, const Rect& target, const Rect& landed) {
    return QRectF(asked.x() + correction(target.minX(), landed.minX()),
                  asked.y() + correction(target.minY(), landed.minY()),
                  asked.width() + correction(target.width(), landed.width()),
                  asked.height() + correction(target.height(), landed.height()));
}

}  // namespace

bool WindowFrameWriter::framesAreClose(const Rect& a, const Rect& b, double tolerance) {
    return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance &&
           std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

std::optional<Rect> WindowFrameWriter::readFrame(const AXWindow& window) {
    const auto position = mover_.position(window.window);
    if (!position) return std::nullopt;
    const auto size = mover_.size(window.window);
    if (!size) return std::nullopt;
    return Rect(position->x(), position->y(), size->width(), size->height());
}

bool WindowFrameWriter::setAppKitFrame(const AXWindow& window, const Rect& frame,
                                       double primaryScreenHeight) {
    heldInPlace_ = false;
    const Rect target = CoordinateConversion::appKitToAccessibility(frame, primaryScreenHeight);
    if (target.width() < 1 || target.height() < 1) return false;
    const std::optional<Rect> original = readFrame(window);
    const QSizeF increments = mover_.resizeIncrements(window.window);
    if (original && ZoneFit::fits(*original, target, increments, kTolerance)) return true;

    bool accepted = false;
    std::optional<Rect> landed;
    QRectF request(target.minX(), target.minY(), target.width(), target.height());
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) request = corrected(request, target, *landed);
        if (mover_.setFrame(window.window, request)) accepted = true;
        // Read only once the window manager is done: it may pass through
        // frames on the way (its own constraints, the program's answer).
        mover_.waitUntilSettled(window.window, kQuietMs, kSettleLimitMs);
        landed = readFrame(window);
        if (!landed) return false;  // the window has gone
        if (ZoneFit::fits(*landed, target, increments, kTolerance)) return true;
        // Not moved at all: asking again changes nothing.
        if (original && framesAreClose(*landed, *original, 0)) break;
    }
    heldInPlace_ = accepted && original && landed && framesAreClose(*landed, *original, 0);
    if (accepted && original && !heldInPlace_) restore(window, *original);
    return false;
}

void WindowFrameWriter::restore(const AXWindow& window, const Rect& original) {
    // The size first: a window manager keeps a window on its display, so a
    // move while the window still has the zone's size may be cut short.
    mover_.setSize(window.window, QSizeF(original.width(), original.height()));
    mover_.waitUntilSettled(window.window, kQuietMs, kSettleLimitMs);
    mover_.setPosition(window.window, QPointF(original.minX(), original.minY()));
    mover_.waitUntilSettled(window.window, kQuietMs, kSettleLimitMs);
    const std::optional<Rect> back = readFrame(window);
    if (!back || !ZoneFit::fits(*back, original, mover_.resizeIncrements(window.window), kTolerance))
        qCWarning(Log::window, "%s could not be put back where it was", qUtf8Printable(window.appName));
}

}  // namespace tolva
