/*
 * Computes frames from the arguments alone and keeps no state. initialFrame() shrinks a capture to
 * the space inside the margins, raises it to the minimum size, then either hands it to
 * topRightFrame() or centres and cascades it. fullyOnscreenFrame() and rescueFrame() share
 * bestScreen() to choose the screen a window returns to. As y grows upward, a step down the screen
 * subtracts from y. Both searches for a free place are bounded, and return a place that is taken
 * when they find no better one.
 */
#include "common/pin_geometry.h"

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {

constexpr double kMargin = 8;
constexpr double kMaximumBand = 8;
constexpr double kCascadeStep = 24;
// Bounds the cascade, which would otherwise circle along the bottom edge for ever once each place
// there is taken.
constexpr int kMaximumCascadeMoves = 64;
constexpr int kMaximumTopRightMoves = 128;
constexpr double kMatchTolerance = 0.5;
constexpr Size kRescueVisible{80, 60};
constexpr double kRescueInset = 16;

// Each axis on its own: the origin moved so that a span of length `s` stays
// inside [min, max]; a span longer than the range starts at min.
double clampAxis(double o, double min, double max, double s) {
    // In the range 8 to 108 a span of 30 at 100 moves to 78. A span of 200 makes max - s negative,
    // the inner max lifts that to 8, and the span starts at 8.
    return std::min(std::max(min, max - s), std::max(o, min));
}

Point clampOrigin(Point o, const Rect& r, Size s) {
    return {clampAxis(o.x, r.minX(), r.maxX(), s.width), clampAxis(o.y, r.minY(), r.maxY(), s.height)};
}

bool matches(const Rect& a, const Rect& b) {
    return std::abs(a.minX() - b.minX()) < kMatchTolerance &&
           std::abs(a.minY() - b.minY()) < kMatchTolerance &&
           std::abs(a.width() - b.width()) < kMatchTolerance &&
           std::abs(a.height() - b.height()) < kMatchTolerance;
}

double intersectionArea(const Rect& a, const Rect& b) {
    const Rect i = a.intersected(b);
    return i.isNull() ? 0 : i.width() * i.height();
}

// The screen that shows most of the frame; the first among equals, and the
// first when none shows any of it.
const Rect& bestScreen(const Rect& frame, const std::vector<Rect>& screens) {
    // front() needs a list that is not empty; both callers return before this when there are no
    // screens.
    const Rect* best = &screens.front();
    double bestArea = intersectionArea(frame, *best);
    for (const Rect& s : screens) {
        const double area = intersectionArea(frame, s);
        if (area > bestArea) {
            best = &s;
            bestArea = area;
        }
    }
    return *best;
}

}  // namespace

// The cap rules for a 160 x 120 pin, where a third would be 40. At 30 x 15 the band is 5, which
// still leaves 5 points between the top and bottom bands.
double PinGeometry::resizeBand(const Rect& r) { return std::min(std::min(r.width(), r.height()) / 3, kMaximumBand); }

std::optional<PinResizeZone> PinGeometry::resizeZone(Point p, const Rect& r) {
    // Written as a negated comparison so that a NaN side is refused too.
    if (!(r.width() > 0) || !(r.height() > 0)) return std::nullopt;
    const double band = resizeBand(r);
    const bool nearLeft = p.x <= r.minX() + band;
    const bool nearRight = p.x >= r.maxX() - band;
    const bool nearTop = p.y <= r.minY() + band;
    const bool nearBottom = p.y >= r.maxY() - band;
    // A point in a corner also passes both edge tests, so the corners must be asked first. In a
    // 160 x 120 rectangle at the origin, (3, 5) gives topLeft and (3, 50) gives left.
    if (nearTop && nearLeft) return PinResizeZone::topLeft;
    if (nearTop && nearRight) return PinResizeZone::topRight;
    if (nearBottom && nearLeft) return PinResizeZone::bottomLeft;
    if (nearBottom && nearRight) return PinResizeZone::bottomRight;
    if (nearTop) return PinResizeZone::top;
    if (nearBottom) return PinResizeZone::bottom;
    if (nearLeft) return PinResizeZone::left;
    if (nearRight) return PinResizeZone::right;
    return std::nullopt;
}

Rect PinGeometry::initialFrame(const Rect& selection, Size naturalSize, const DisplayGeometry& display,
                               bool /*openAtActualSize*/, const std::vector<Rect>& existingFrames,
                               bool preferTopRight) {
    const Rect& visible = display.visibleFrame;
    const Rect area = visible.width() > 0 && visible.height() > 0 ? visible : display.frame;
    // At least 1 on each side, so that the ratios below never divide by zero.
    const Size natural{std::max(naturalSize.width, 1.0), std::max(naturalSize.height, 1.0)};

    // Never under the minimum pin size: on a very small display the space reaches past the area
    // instead of turning negative.
    const Size available{std::max(kMinimumSize.width, area.width() - 2 * kMargin),
                         std::max(kMinimumSize.height, area.height() - 2 * kMargin)};
    const Rect placement(area.minX() + kMargin, area.minY() + kMargin, available.width, available.height);

    Size size = natural;
    // With 984 x 684 available, a capture of 1968 x 1000 has the ratios 0.5 and 0.684; the smaller
    // one wins and the size becomes 984 x 500.
    const double fit = std::min(available.width / natural.width, available.height / natural.height);
    if (fit < 1) {
        // The limiting side takes the available length exactly, so that no
        // rounding error pushes it over a whole point when made integral.
        const bool widthLimits = available.width / natural.width <= available.height / natural.height;
        size = widthLimits ? Size{available.width, natural.height * fit}
                           : Size{natural.width * fit, available.height};
    }
    // Each side is raised on its own, so a flat capture loses its proportions here: 400 x 20
    // becomes 400 x 120.
    size = {std::max(size.width, kMinimumSize.width), std::max(size.height, kMinimumSize.height)};

    if (preferTopRight) return topRightFrame(size, placement, existingFrames);

    const bool hasSelection = selection.width() >= 1 && selection.height() >= 1;
    const Point centre = hasSelection ? selection.mid() : area.mid();
    const Point origin =
        clampOrigin({centre.x - size.width / 2, centre.y - size.height / 2}, placement, size);
    Rect candidate = Rect(origin, size).integral();
    // The cascade must clamp with the size the candidate has after rounding, not with the exact
    // one.
    size = candidate.size;

    for (int moves = 0;; ++moves) {
        if (moves == kMaximumCascadeMoves) return candidate;
        const bool taken = std::any_of(existingFrames.begin(), existingFrames.end(),
                                       [&](const Rect& f) { return matches(f, candidate); });
        if (!taken) return candidate;
        // One step right and one down. At the right edge the clamp leaves only the downward part,
        // at the bottom only the part to the right.
        Point next = clampOrigin({candidate.origin.x + kCascadeStep, candidate.origin.y - kCascadeStep},
                                 placement, size);
        // No movement means the bottom-right corner is reached. The cascade starts again at the
        // bottom-left, and ends when the pin already stands there.
        if (next == candidate.origin) {
            next = clampOrigin({placement.minX(), placement.minY()}, placement, size);
            if (next == candidate.origin) return candidate;
        }
        candidate.origin = next;
    }
}

Rect PinGeometry::topRightFrame(Size size, const Rect& area, const std::vector<Rect>& existingFrames) {
    const double x0 = area.maxX() - size.width;
    double x = x0;
    double y = area.maxY() - size.height;
    Rect candidate = Rect(x, y, size.width, size.height).integral();
    for (int moves = 0;; ++moves) {
        if (moves == kMaximumTopRightMoves) return candidate;
        // Stricter than the cascade, which only avoids frames that match: here no overlap with an
        // open pin is accepted.
        const bool overlaps = std::any_of(existingFrames.begin(), existingFrames.end(),
                                          [&](const Rect& f) { return f.intersects(candidate); });
        if (!overlaps) return candidate;
        // Walks left along a row, then drops to a lower row at the right edge. In an area from x 8
        // to 992 a pin 400 wide tries 592 down to 16; the next step, -8, lies outside and starts
        // the new row.
        x -= kCascadeStep;
        if (x < area.minX()) {
            x = x0;
            y -= kCascadeStep;
            if (y < area.minY()) return candidate;
        }
        // Rebuilt from the unrounded x and y, so that rounding does not add up over the steps.
        candidate = Rect(x, y, size.width, size.height).integral();
    }
}

std::optional<Rect> PinGeometry::fullyOnscreenFrame(const Rect& frame, const std::vector<Rect>& screens) {
    if (screens.empty()) return std::nullopt;
    if (std::any_of(screens.begin(), screens.end(), [&](const Rect& s) { return s.contains(frame); }))
        return std::nullopt;
    const Rect& screen = bestScreen(frame, screens);
    const Size size{std::min(frame.width(), screen.width()), std::min(frame.height(), screen.height())};
    // Moves the frame no further than needed: on a screen from 0 to 1000, a width of 300 at x 900
    // goes to 700.
    return Rect(clampOrigin({frame.minX(), frame.minY()}, screen, size), size);
}

std::optional<Rect> PinGeometry::rescueFrame(const Rect& frame, const std::vector<Rect>& screens) {
    if (screens.empty()) return std::nullopt;
    const Size need{std::min(frame.width(), kRescueVisible.width),
                    std::min(frame.height(), kRescueVisible.height)};
    // One screen alone must show enough in both directions; strips on two screens are not added
    // up.
    const bool visibleEnough = std::any_of(screens.begin(), screens.end(), [&](const Rect& s) {
        const Rect i = s.intersected(frame);
        return i.width() >= need.width && i.height() >= need.height;
    });
    if (visibleEnough) return std::nullopt;
    const Rect& screen = bestScreen(frame, screens);
    // A frame as large as the screen ends up 8 points clear on each side, a smaller one keeps its
    // size. The floor of 1 keeps the size positive on a tiny screen.
    const Size size{std::min(std::max(screen.width() - kRescueInset, 1.0), frame.width()),
                    std::min(std::max(screen.height() - kRescueInset, 1.0), frame.height())};
    const Point centre = screen.mid();
    return Rect(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height).integral();
}

}  // namespace tolva
