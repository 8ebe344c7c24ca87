/*
 * Both directions share one flip, so they cannot drift apart.
 */
#include "core/coordinate_conversion.h"

namespace tolva::CoordinateConversion {

namespace {
// With a height of 900, y 100 and height 200 give 900 - 300 = 600; flipping again gives 900 - 800
// = 100.
Rect flip(const Rect& rect, double primaryScreenHeight) {
    return Rect(rect.minX(), primaryScreenHeight - rect.maxY(), rect.width(), rect.height());
}
}  // namespace

Rect appKitToAccessibility(const Rect& rect, double primaryScreenHeight) {
    return flip(rect, primaryScreenHeight);
}

Rect accessibilityToAppKit(const Rect& rect, double primaryScreenHeight) {
    return flip(rect, primaryScreenHeight);
}

}  // namespace tolva::CoordinateConversion
