#pragma once

#include <optional>

#include "core/point.h"
#include "core/rect.h"

namespace tolva {

// Where the wheel's items sit and which one a pointer direction picks. Every
// point and angle here has y up; angles are in degrees, counter-clockwise
// from the positive x axis. Item 0 sits at 12 o'clock and the items follow
// clockwise.
namespace RadialGeometry {

constexpr double kItemSize = 38;
constexpr double kCenterSize = 148;
// The disc reaches this far beyond the item circle.
constexpr double kDiscMargin = 42;
// The part of the radius around the centre that selects nothing.
constexpr double kDeadZoneFraction = 0.55;

// The item circle's radius for the visible frame of the wheel's screen: half
// of its smaller side less 120, kept within 160…235.
double radius(const Rect& visibleFrame);
// The angle of item `index` of `count` (a count of 0 counts as 1).
double itemAngle(int index, int count);
// The centre of item `index` on the circle of `radius` around `center`.
Point itemCenter(Point center, double radius, int index, int count);
// The item of a clockwise position from 12 o'clock in sector units: the
// nearest whole sector, halves away from zero, taken modulo `count`.
int indexForSector(double sector, int count);
// The item a pointer at (dx, dy) from the centre selects; none inside the
// dead zone or without items.
std::optional<int> selection(double dx, double dy, double radius, int count);

}  // namespace RadialGeometry

}  // namespace tolva
