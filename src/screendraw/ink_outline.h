#pragma once

#include <vector>

#include <QImage>
#include <QRect>

namespace tolva {

// The outline of the ink in a rendered drawing layer, for cutting a window to
// it: the pixels at least `alphaThreshold` (1…255) opaque as rectangles in
// the image's pixels. Each row's runs of such pixels make rectangles; rows
// below with exactly the same runs extend them, so a band of ink costs one
// rectangle per run rather than one per row. Top to bottom, then left to
// right; no two overlap.
std::vector<QRect> inkOutline(const QImage& layer, int alphaThreshold);

}  // namespace tolva
