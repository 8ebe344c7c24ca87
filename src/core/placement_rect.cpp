/*
 * Turns a zone given in fractions into a window frame on a display, and into text and JSON.
 * Limiting happens only on the way to a frame or a percentage; the JSON functions pass the stored
 * fractions through, so an out-of-range zone is kept as it was entered.
 */
#include "core/placement_rect.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace tolva {

namespace {

constexpr double kMinimumSide = 0.03;

// Not a number counts as the lower limit, so no NaN reaches a window frame.
double limited(double value, double lower, double upper) {
    // Needed because the comparisons inside std::max and std::min are false for NaN, which would
    // hand it on as the result.
    if (std::isnan(value)) return lower;
    return std::min(std::max(value, lower), upper);
}

double clampedSide(double side) { return limited(side, kMinimumSide, 1.0); }

QString percent(double fraction) {
    return QString::number(qint64(roundHalfAwayFromZero(fraction * 100))) + u'%';
}

}  // namespace

PlacementRect PlacementRect::clamped() const {
    // The sides come first, since they set how far the origin may go: x 0.9 with width 0.5 becomes
    // x 0.5.
    const double w = clampedSide(width);
    const double h = clampedSide(height);
    return {limited(x, 0.0, 1 - w), limited(y, 0.0, 1 - h), w, h};
}

Rect PlacementRect::frame(const Rect& visibleFrame) const {
    const Rect& v = visibleFrame;
    // Negated comparisons, so a NaN side is caught as well.
    if (!(v.width() > 0) || !(v.height() > 0)) return Rect::zero();
    const PlacementRect r = clamped();
    const double w = std::max(v.width() * r.width, 1.0);
    const double h = std::max(v.height() * r.height, 1.0);
    // The fractions run top-down; the screen space runs bottom-up.
    const double left = v.minX() + v.width() * r.x;
    // With a visible frame from y 0 to 900, the top half (y 0, height 0.5) gets its bottom at 450.
    // The intersection follows the rounding, so an edge moved by it cannot end outside the frame.
    const double bottom = v.maxY() - v.height() * (r.y + r.height);
    return Rect(left, bottom, w, h).integral().intersected(v);
}

QString PlacementRect::percentDescription() const {
    return percent(clampedSide(width)) + QStringLiteral(" \u00d7 ") + percent(clampedSide(height));
}

nlohmann::ordered_json toJson(const PlacementRect& rect) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["x"] = rect.x;
    json["y"] = rect.y;
    json["width"] = rect.width;
    json["height"] = rect.height;
    return json;
}

std::optional<PlacementRect> placementRectFromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) return std::nullopt;
    double values[4];
    const char* keys[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const auto it = json.find(keys[i]);
        if (it == json.end() || !it->is_number()) return std::nullopt;
        values[i] = it->get<double>();
        if (!std::isfinite(values[i])) return std::nullopt;
    }
    return PlacementRect{values[0], values[1], values[2], values[3]};
}

}  // namespace tolva
