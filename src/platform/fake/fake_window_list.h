#pragma once

#include "platform/window_list.h"

namespace tolva {

// A window list set by the test, topmost first.
class FakeWindowList final : public IWindowList {
public:
    std::vector<ListedWindow> windows;
    int queries = 0;
    std::vector<ListedWindow> frontToBack() override {
        ++queries;
        return windows;
    }
};

}  // namespace tolva
