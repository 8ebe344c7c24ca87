#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "core/point.h"
#include "core/size.h"

namespace tolva {

// A rectangle with the rules of the model's geometry:
// - its measures (min, max, mid, width, height) are those of the standardised
//   rectangle, so a negative width or height counts as positive;
// - the intersection of rectangles that lie apart is the null rectangle
//   (infinite origin, size 0), which is empty; rectangles that touch along an
//   edge meet in an empty rectangle of zero width or height;
// - integral() is the smallest rectangle with whole-number edges containing it;
// - a point is inside when minX <= x < maxX and minY <= y < maxY.
// Qt's QRectF has different rules (inclusive far edges, no null rectangle), so
// the model never uses it.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}

    static Rect null();
    static constexpr Rect zero() { return {}; }

    bool isNull() const;
    // Null, or zero width or height.
    bool isEmpty() const;

    Rect standardized() const;
    double minX() const;
    double maxX() const;
    double midX() const;
    double minY() const;
    double maxY() const;
    double midY() const;
    double width() const;
    double height() const;
    Point mid() const { return {midX(), midY()}; }

    Rect intersected(const Rect& other) const;
    Rect united(const Rect& other) const;
    Rect integral() const;
    // Moves each edge by dx, dy inward; a rectangle left with a negative size
    // becomes the null rectangle.
    Rect insetBy(double dx, double dy) const;
    Rect offsetBy(double dx, double dy) const;

    bool contains(Point p) const;
    bool contains(const Rect& r) const;
    // True when the rectangles share an area (touching edges do not count).
    bool intersects(const Rect& other) const;

    // Exact comparison of origin and size, as stored (not standardised).
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The model's JSON form of a rectangle: [[x, y], [width, height]]. Reading
// fails (nullopt) on any other shape or on a value that is not a finite number.
nlohmann::ordered_json rectToJson(const Rect& r);
std::optional<Rect> rectFromJson(const nlohmann::ordered_json& j);
std::optional<Rect> rectFromJson(const nlohmann::json& j);

}  // namespace tolva
