/*
 * Computes where the video window goes in each mode and keeps the result on a display. The video
 * and browse rules first work out a wanted frame from the current one, then share one clamping
 * step that picks the display and limits size and position. Nothing is stored between calls.
 */
#include "media/floating_media_geometry.h"

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {

// The display is chosen by the current frame, not the wanted one, so growing a window does not
// move it to a neighbour. The first overlap in list order wins, else the main display.
Rect clampedToDisplay(const Rect& wanted, const Rect& reference,
                      const std::vector<FloatingMediaGeometry::Display>& displays) {
    const FloatingMediaGeometry::Display* display = nullptr;
    for (const auto& d : displays)
        if (d.frame.intersects(reference)) {
            display = &d;
            break;
        }
    if (!display && !displays.empty()) display = &displays.front();
    if (!display) return wanted.integral();
    const Rect& v = display->visible;
    // Size is limited before position, which depends on it. In a visible width of 1000 from 0, a
    // wanted width of 960 at x 300 stays 960 and moves to x 40.
    double w = std::min(wanted.width(), v.width() - 16);
    double h = std::min(wanted.height(), v.height() - 16);
    double x = std::min(std::max(wanted.minX(), v.minX()), v.maxX() - w);
    double y = std::min(std::max(wanted.minY(), v.minY()), v.maxY() - h);
    return Rect{x, y, w, h}.integral();
}

}  // namespace

std::vector<Rect> FloatingMediaGeometry::visibleFrames(const std::vector<Display>& displays) {
    std::vector<Rect> frames;
    for (const auto& d : displays) frames.push_back(d.visible);
    return frames;
}

Rect FloatingMediaGeometry::defaultFrame(const std::vector<Display>& displays) {
    const Rect area = displays.empty() ? Rect{0, 0, 1280, 800} : displays.front().visible;
    // A visible width of 1920 gives 1056, capped to 720 by 405.
    const double width = std::clamp(area.width() * 0.55, 320.0, 720.0);
    const double height = width * 9 / 16;
    return Rect{area.maxX() - 28 - width, area.maxY() - 28 - height, width, height}.integral();
}

Rect FloatingMediaGeometry::videoFrame(const Rect& current, double width,
                                       const std::vector<Display>& displays) {
    const double height = std::round(width * 9 / 16);
    // With y up, the top edge is maxY: a top of 800 and a height of 405 put the origin at 395.
    const Rect wanted{current.midX() - width / 2, current.maxY() - height, width, height};
    return clampedToDisplay(wanted, current, displays);
}

Rect FloatingMediaGeometry::browseFrame(const Rect& current, const std::vector<Display>& displays) {
    const double width = std::max(current.width(), 960.0);
    const double height = std::max(current.height(), 680.0);
    const Rect wanted{current.midX() - width / 2, current.maxY() - height, width, height};
    return clampedToDisplay(wanted, current, displays);
}

double FloatingMediaGeometry::offscreenX(const Rect& current, const std::vector<Display>& displays) {
    if (displays.empty()) return current.maxX() + 24;
    double right = displays.front().frame.maxX();
    for (const auto& d : displays) right = std::max(right, d.frame.maxX());
    return right + 24;
}

}  // namespace tolva
