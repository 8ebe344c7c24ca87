#include "placement/window_frame_writer.h"

#include <cmath>
#include <functional>
#include <vector>

#include "core/coordinate_conversion.h"
#include "platform/window_mover.h"

namespace tolva {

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

bool WindowFrameWriter::verify(const AXWindow& window, const Rect& target, int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) mover_.waitForChange(window.window, kWaitMs);
        const auto frame = readFrame(window);
        if (frame && framesAreClose(*frame, target, kTolerance)) return true;
    }
    return false;
}

bool WindowFrameWriter::setAppKitFrame(const AXWindow& window, const Rect& frame,
                                       double primaryScreenHeight) {
    const Rect target = CoordinateConversion::appKitToAccessibility(frame, primaryScreenHeight);
    if (target.width() < 1 || target.height() < 1) return false;
    const std::optional<Rect> original = readFrame(window);

    const auto writeSize = [&] {
        return mover_.setSize(window.window, QSizeF(target.width(), target.height()));
    };
    const auto writePosition = [&] {
        return mover_.setPosition(window.window, QPointF(target.minX(), target.minY()));
    };
    const std::vector<std::vector<std::function<bool()>>> orders = {
        {writeSize, writePosition},
        {writePosition, writeSize},
        {writeSize, writePosition, writeSize},
        {writePosition, writeSize, writePosition},
    };
    bool anyAccepted = false;
    for (const auto& order : orders) {
        for (const auto& write : order)
            if (write()) anyAccepted = true;
        if (verify(window, target, kAttempts)) return true;
    }
    if (anyAccepted && original) {
        mover_.setPosition(window.window, QPointF(original->minX(), original->minY()));
        mover_.setSize(window.window, QSizeF(original->width(), original->height()));
    }
    return false;
}

}  // namespace tolva
