#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QString>

#include "core/rect.h"

namespace tolva {

// A handle on one top-level window of another program.
struct AXWindow {
    std::uint32_t window = 0;
    std::int64_t pid = 0;
    // The program's name, or "the app"; every message about the window uses it.
    QString appName;
};

// The window chosen when a placement begins.
struct PlacementTarget {
    AXWindow window;
    // Where the window was then (screen space).
    Rect originalFrame;
    QString appName;
};

// Moves and resizes the focused window of another application.
class IWindowManager {
public:
    virtual ~IWindowManager() = default;

    // The focused window of the frontmost other program with its frame; none
    // when there is none (reported through the callbacks, or lastError).
    virtual std::optional<PlacementTarget> capturePlacementTarget() = 0;
    // Writes `frame` (screen space) to the target; the outcome is in
    // lastError and the callbacks.
    virtual void applyPlacement(const Rect& frame, const PlacementTarget& target) = 0;
    // The failure text of the last capture or placement; the caller takes it.
    virtual std::optional<QString> takeLastError() = 0;

    std::function<void()> onPermissionRequired;
    std::function<void(const QString& status)> onStatus;
};

}  // namespace tolva
