/*
 * Orders displays, finds the one a rectangle is on, steps to a neighbour and carries a frame
 * across. index does not sort, so for steps that follow the screen layout its list must already
 * come from sorted, and the stepped index must be used on that same list.
 */
#include "core/display_navigator.h"

#include <algorithm>

namespace tolva::DisplayNavigator {

std::vector<DisplayGeometry> sorted(std::vector<DisplayGeometry> displays) {
    std::stable_sort(displays.begin(), displays.end(),
                     [](const DisplayGeometry& a, const DisplayGeometry& b) {
                         const double ax = a.frame.minX();
                         const double bx = b.frame.minX();
                         if (ax != bx) return ax < bx;
                         return a.frame.minY() > b.frame.minY();
                     });
    return displays;
}

std::optional<int> index(const Rect& rect, const std::vector<DisplayGeometry>& displays) {
    if (displays.empty()) return std::nullopt;
    const Point mid = rect.mid();
    for (std::size_t i = 0; i < displays.size(); ++i) {
        if (displays[i].frame.contains(mid)) return int(i);
    }
    int best = 0;
    // Starts below an area of 0, so the first display is taken even without overlap and later ones
    // need strictly more.
    double bestArea = -1;
    for (std::size_t i = 0; i < displays.size(); ++i) {
        const Rect shared = displays[i].frame.intersected(rect);
        const double area = shared.width() * shared.height();
        if (area > bestArea) {
            best = int(i);
            bestArea = area;
        }
    }
    return best;
}

int nextIndex(int from, int count, int direction) {
    if (count <= 0) return 0;
    // The wider type keeps from + step from overflowing at the ends of int. Back from 0 of 3, -1 %
    // 3 is -1, and adding 3 gives 2.
    const long long step = direction < 0 ? -1 : 1;
    const long long n = count;
    return int((((from + step) % n) + n) % n);
}

Rect move(const Rect& frame, const DisplayGeometry& from, const DisplayGeometry& to) {
    const Rect& s = from.visibleFrame;
    const Rect& t = to.visibleFrame;
    // Guards the divisions below; the negated form also catches NaN.
    if (!(s.width() > 0) || !(s.height() > 0)) return t;

    const double width = std::min(frame.width(), t.width());
    const double height = std::min(frame.height(), t.height());
    // The offset keeps its share of the width: 200 into a source 1000 wide becomes 400 into a
    // target 2000 wide.
    double x = t.minX() + t.width() * (frame.minX() - s.minX()) / s.width();
    double y = t.minY() + t.height() * (frame.minY() - s.minY()) / s.height();
    // Needs the size already cut to fit: only then is maxX - width not left of minX, so that both
    // limits can hold.
    x = std::min(std::max(x, t.minX()), t.maxX() - width);
    y = std::min(std::max(y, t.minY()), t.maxY() - height);
    return Rect(roundHalfAwayFromZero(x), roundHalfAwayFromZero(y), roundHalfAwayFromZero(width),
                roundHalfAwayFromZero(height));
}

}  // namespace tolva::DisplayNavigator
