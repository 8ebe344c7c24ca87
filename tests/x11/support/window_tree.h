#pragma once

#include <cstdint>

#include <QRect>

namespace tolva::test {

// Where the top-level holding `window` (itself or the window manager's frame
// around it) stands among the root's children, bottom first; -1 when not
// found.
int stackingIndex(std::uint32_t window);

// That top-level's rectangle in root coordinates: the window with whatever
// decorations the window manager put around it; empty when not found.
QRect topLevelRect(std::uint32_t window);

// The window's own rectangle in root coordinates, without decorations;
// empty when not found.
QRect clientRect(std::uint32_t window);

}  // namespace tolva::test
