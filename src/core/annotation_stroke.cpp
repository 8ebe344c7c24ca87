/*
 * Gives a stroke's first and last points, testing for an empty list first because QList's first()
 * and last() require an element.
 */
#include "core/annotation_stroke.h"

namespace tolva {

std::optional<Point> AnnotationStroke::startPoint() const {
    if (points.isEmpty()) return std::nullopt;
    return points.first();
}

std::optional<Point> AnnotationStroke::endPoint() const {
    if (points.isEmpty()) return std::nullopt;
    return points.last();
}

}  // namespace tolva
