/*
 * Does the rectangle arithmetic and the conversion to and from JSON. The stored size may be
 * negative, so the edge accessors go through standardized(), and the operations that combine
 * rectangles work on those edges and build a new rectangle from them. The null rectangle is marked
 * by its infinite origin and is tested for before infinities could be subtracted from each other.
 */
#include "core/rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace tolva {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}

Rect Rect::null() { return Rect(kInf, kInf, 0, 0); }

// One infinite coordinate is enough; the size is not looked at.
bool Rect::isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }

bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

Rect Rect::standardized() const {
    if (isNull()) return *this;
    Rect r = *this;
    // A width of -4 at x 10 becomes a width of 4 at x 6, which covers the same area. The origin
    // has to move before the sign is flipped.
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

double Rect::minX() const { return standardized().origin.x; }
double Rect::minY() const { return standardized().origin.y; }
double Rect::maxX() const {
    const Rect s = standardized();
    return s.origin.x + s.size.width;
}
double Rect::maxY() const {
    const Rect s = standardized();
    return s.origin.y + s.size.height;
}
double Rect::midX() const {
    const Rect s = standardized();
    return s.origin.x + s.size.width / 2;
}
double Rect::midY() const {
    const Rect s = standardized();
    return s.origin.y + s.size.height / 2;
}
double Rect::width() const { return isNull() ? 0 : std::abs(size.width); }
double Rect::height() const { return isNull() ? 0 : std::abs(size.height); }

Rect Rect::intersected(const Rect& other) const {
    if (isNull() || other.isNull()) return null();
    const Rect a = standardized();
    const Rect b = other.standardized();
    const double x1 = std::max(a.minX(), b.minX());
    const double x2 = std::min(a.maxX(), b.maxX());
    const double y1 = std::max(a.minY(), b.minY());
    const double y2 = std::min(a.maxY(), b.maxY());
    // Rectangles that touch along an edge meet in an empty rectangle of zero
    // width or height on that edge; only rectangles apart give the null one.
    if (x2 < x1 || y2 < y1) return null();
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

Rect Rect::united(const Rect& other) const {
    // Null is the neutral element, so a union can be gathered starting from null(). An empty
    // rectangle that is not null still stretches the result to its position.
    if (isNull()) return other.standardized();
    if (other.isNull()) return standardized();
    const double x1 = std::min(minX(), other.minX());
    const double y1 = std::min(minY(), other.minY());
    const double x2 = std::max(maxX(), other.maxX());
    const double y2 = std::max(maxY(), other.maxY());
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

Rect Rect::integral() const {
    // The null rectangle has both edges at infinity, and their difference would be NaN.
    if (isNull()) return *this;
    // With x 0.5 and width 2 the edges 0.5 and 2.5 become 0 and 3, so the width is 3; rounding the
    // width by itself would leave it at 2 and cut off the far edge.
    const double x1 = std::floor(minX());
    const double y1 = std::floor(minY());
    const double x2 = std::ceil(maxX());
    const double y2 = std::ceil(maxY());
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull()) return *this;
    const Rect s = standardized();
    const Rect r(s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy);
    // An inset of 5 on a width of 10 leaves an empty rectangle, not a null one; an inset of 6
    // gives -2 and so null.
    if (r.size.width < 0 || r.size.height < 0) return null();
    return r;
}

Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull()) return *this;
    return Rect(origin.x + dx, origin.y + dy, size.width, size.height);
}

bool Rect::contains(Point p) const {
    if (isNull()) return false;
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& r) const {
    if (isNull() || r.isNull()) return false;
    // The far edges count here, unlike for a point, so a rectangle contains itself.
    return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
}

bool Rect::intersects(const Rect& other) const { return !intersected(other).isEmpty(); }

namespace {
template <typename Json>
std::optional<Rect> readRect(const Json& j) {
    if (!j.is_array() || j.size() != 2) return std::nullopt;
    const auto& o = j[0];
    const auto& s = j[1];
    if (!o.is_array() || o.size() != 2 || !s.is_array() || s.size() != 2) return std::nullopt;
    double v[4];
    const Json* items[4] = {&o[0], &o[1], &s[0], &s[1]};
    for (int i = 0; i < 4; ++i) {
        if (!items[i]->is_number()) return std::nullopt;
        v[i] = items[i]->template get<double>();
        if (!std::isfinite(v[i])) return std::nullopt;
    }
    return Rect(v[0], v[1], v[2], v[3]);
}
}  // namespace

// The values go out as stored, so a negative size survives the round trip, while a null rectangle
// is refused on reading for its infinite origin.
nlohmann::ordered_json rectToJson(const Rect& r) {
    return nlohmann::ordered_json::array({nlohmann::ordered_json::array({r.origin.x, r.origin.y}),
                                          nlohmann::ordered_json::array({r.size.width, r.size.height})});
}

std::optional<Rect> rectFromJson(const nlohmann::ordered_json& j) { return readRect(j); }
std::optional<Rect> rectFromJson(const nlohmann::json& j) { return readRect(j); }

}  // namespace tolva
