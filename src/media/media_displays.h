#pragma once

#include <vector>

#include "media/floating_media_geometry.h"

namespace tolva {

// The screens Qt knows now, in the model's space, the primary one first.
std::vector<FloatingMediaGeometry::Display> currentMediaDisplays();

}  // namespace tolva
