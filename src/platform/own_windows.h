#pragma once

#include <cstdint>
#include <vector>

namespace tolva {

// Every window of this program that is on screen now (toast, pins, overlays,
// alerts), as native window ids, so that captures can leave them out. Qt
// already knows all of them, so nothing has to register.
class OwnWindows {
public:
    OwnWindows() = delete;
    static std::vector<std::uint32_t> visible();
};

}  // namespace tolva
