#pragma once

#include <vector>

#include "platform/listed_window.h"

namespace tolva {

// The top-level windows of the desktop in stacking order.
class IWindowList {
public:
    virtual ~IWindowList() = default;

    // The topmost first; empty when the window manager gives no list.
    virtual std::vector<ListedWindow> frontToBack() = 0;
};

}  // namespace tolva
