#pragma once

#include <cstdint>
#include <optional>

#include "core/rect.h"

namespace tolva {
class IDisplayList;
}

namespace tolva::test {

// A managed window's frame with its decorations as the window list reads it
// (an independent reader of what window writes achieved), in screen space.
std::optional<Rect> managedFrame(std::uint32_t window, const IDisplayList& displays);

// Each of the four values differs by at most `tolerance`.
bool framesWithin(const Rect& a, const Rect& b, double tolerance);

}  // namespace tolva::test
