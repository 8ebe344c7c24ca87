#pragma once

#include <functional>

#include <QString>

namespace tolva {

// One window placement at a time, chosen on the nine-zone wheel.
class IPlacementController {
public:
    virtual ~IPlacementController() = default;
    // holdToApply: apply on release of the shortcut; else on a click.
    virtual void begin(bool holdToApply) = 0;
    virtual void cancel() = 0;
    // True exactly while a placement shows its overlay.
    virtual bool isPlacing() const = 0;

    std::function<void(const QString& message)> onError;
    std::function<void()> onChange;
};

}  // namespace tolva
