#pragma once

#include <cstdint>

#include <QString>

namespace tolva {

// Another program as the window system sees it: the top-level window that was
// active, the process that owns it (0 when the window does not say) and a
// name to show or log.
struct RunningApplication {
    std::uint32_t window = 0;
    std::int64_t pid = 0;
    QString name;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

}  // namespace tolva
