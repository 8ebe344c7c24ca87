#pragma once

#include <vector>

#include "common/i_float_controller.h"

namespace tolva {

class ICompareWindowController {
public:
    virtual ~ICompareWindowController() = default;
    // With exactly two items, replaces any open comparison; otherwise nothing.
    virtual void show(const std::vector<ComparisonItem>& items) = 0;
    virtual void close() = 0;
};

}  // namespace tolva
