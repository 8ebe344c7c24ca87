#pragma once

#include <optional>

#include <QImage>

#include "core/display_geometry.h"
#include "core/rect.h"
#include "core/size.h"

namespace tolva::SnipGeometry {

// The least width and height, in points, of a region the region selection
// accepts.
inline constexpr double minimumSelectionSize = 12;

// The pixel rectangle of a capture of `display` (of `imageSize` pixels, origin
// at the top-left pixel, y down) that shows `selection` (screen space). The
// scale is taken from the image, not from the display, so a capture at any
// resolution is cut correctly; the origin is floored and the size ceiled, so a
// cut is never narrower than the selection. Gives the zero rectangle when there
// is nothing to cut (empty image or display, selection outside the display or
// overlapping it by less than a point, a cut under a pixel).
Rect pixelCropRect(const Rect& selection, const DisplayGeometry& display, Size imageSize);

// The part of `image` (a capture of `display`) that shows `selection`, without
// resampling; nullopt when there is nothing to cut or the sub-image cannot be
// made. The cut owns a copy of just its pixels: it never keeps the capture
// alive, and the capture may be a buffer that is reused afterwards.
std::optional<QImage> crop(const QImage& image, const Rect& selection, const DisplayGeometry& display);

// The scale at which an image of `imageSize` fits `available` less `padding`
// on every side; 1 for an empty image. Not capped at 1.
double fitScale(Size imageSize, Size available, double padding);

// `value` limited to minimum…maximum; the maximum wins when the two cross.
double clampScale(double value, double minimum, double maximum);

}  // namespace tolva::SnipGeometry
