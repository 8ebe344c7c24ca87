#pragma once

#include <cmath>

namespace tolva {

// A point in one of the model's coordinate spaces (doubles, as everywhere in
// the model).
struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

// Rounds to the nearest whole number, halves away from zero (2047.5 → 2048,
// −0.5 → −1). This is the model's meaning of "rounded".
inline double roundHalfAwayFromZero(double v) { return std::round(v); }

}  // namespace tolva
