#pragma once

#include <string>

#include <QPoint>
#include <QRgb>

namespace tolva::test {

// The screen's colour over a 9 × 9 square centred on `at`, averaged; 0 when
// the screen cannot be read.
QRgb averageAt(QPoint at);

// `top` at `alpha` over `bottom`, as a compositor blends them.
QRgb over(QRgb top, double alpha, QRgb bottom);

// Whether every channel of `a` lies within `tolerance` of `b`'s.
bool near(QRgb a, QRgb b, int tolerance);

// "#rrggbb", for failure messages.
std::string describe(QRgb colour);

}  // namespace tolva::test
