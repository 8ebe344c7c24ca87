/*
 * Maps item indexes to points on a circle and pointer offsets back to indexes through one shared
 * step of 360 / count degrees, so drawing and picking agree.
 */
#include "radial/radial_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolva::RadialGeometry {
namespace {

double step(int count) { return 360.0 / std::max(count, 1); }
double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

double radius(const Rect& visibleFrame) {
    const double side = std::min(visibleFrame.width(), visibleFrame.height());
    return std::min(std::max((side - 120) * 0.5, 160.0), 235.0);
}

double itemAngle(int index, int count) { return 90.0 - index * step(count); }

Point itemCenter(Point center, double radius, int index, int count) {
    const double a = radians(itemAngle(index, count));
    return {center.x + radius * std::cos(a), center.y + radius * std::sin(a)};
}

int indexForSector(double sector, int count) {
    const int n = std::max(count, 1);
    const long k = std::lround(sector);
    // The remainder keeps the sign of k, hence the added n. With 8 items a pointer straight left
    // has theta 180, so the sector is (90 - 180) / 45 = -2 and the index 6.
    return int(((k % n) + n) % n);
}

std::optional<int> selection(double dx, double dy, double radius, int count) {
    if (count <= 0) return std::nullopt;
    if (std::hypot(dx, dy) < kDeadZoneFraction * radius) return std::nullopt;
    const double theta = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    return indexForSector((90.0 - theta) / step(count), count);
}

}  // namespace tolva::RadialGeometry
