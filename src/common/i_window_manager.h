#pragma once

#include <functional>

#include <QString>

namespace tolva {

// Moves and resizes the focused window of another application.
class IWindowManager {
public:
    virtual ~IWindowManager() = default;

    std::function<void()> onPermissionRequired;
    std::function<void(const QString& status)> onStatus;
};

}  // namespace tolva
