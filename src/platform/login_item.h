#pragma once

#include <optional>

#include <QString>

namespace tolva {

// The program's entry among the things the desktop starts at login.
class ILoginItem {
public:
    enum class Status { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

    virtual ~ILoginItem() = default;
    virtual Status status() = 0;
    // Each returns a message for the user when the change failed.
    virtual std::optional<QString> registerItem() = 0;
    virtual std::optional<QString> unregisterItem() = 0;
};

}  // namespace tolva
