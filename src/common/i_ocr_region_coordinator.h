#pragma once

#include <functional>

#include <QString>

namespace tolva {

// The copy-text-from-screen flow.
class IOcrRegionCoordinator {
public:
    virtual ~IOcrRegionCoordinator() = default;
    // Starts the flow, or cancels it when one runs.
    virtual void begin() = 0;
    virtual void cancel() = 0;

    std::function<void()> onPermissionRequired;
    std::function<void(const QString& message)> onError;
};

}  // namespace tolva
