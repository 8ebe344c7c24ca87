/*
 * Decides whether a frame fills its zone by testing the horizontal and vertical axes separately
 * with one shared rule.
 */
#include "placement/zone_fit.h"

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {

bool axisFits(double frameMin, double frameSize, double zoneMin, double zoneSize, double increment,
              double tolerance) {
    const double shortfall = zoneSize - frameSize;
    // A step of n points leaves at most n - 1 points unfilled.
    const double allowed = std::max(increment - 1, 0.0) + tolerance;
    // With increment 10 and tolerance 1, a 100-point zone accepts sizes 90 to 101. An increment of
    // 0 or 1 leaves just the tolerance.
    if (shortfall < -tolerance || shortfall > allowed) return false;
    const double frameMax = frameMin + frameSize, zoneMax = zoneMin + zoneSize;
    if (frameMin < zoneMin - tolerance || frameMax > zoneMax + tolerance) return false;
    // Touching one edge is enough, but a short frame floating mid-zone fails.
    return std::abs(frameMin - zoneMin) <= tolerance || std::abs(frameMax - zoneMax) <= tolerance;
}

}  // namespace

bool ZoneFit::fits(const Rect& frame, const Rect& zone, QSizeF increments, double tolerance) {
    return axisFits(frame.minX(), frame.width(), zone.minX(), zone.width(), increments.width(), tolerance) &&
           axisFits(frame.minY(), frame.height(), zone.minY(), zone.height(), increments.height(), tolerance);
}

}  // namespace tolva
