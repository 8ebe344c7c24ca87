#pragma once

#include <optional>

#include <QList>
#include <QUuid>

#include "core/annotation_color.h"
#include "core/annotation_stroke_kind.h"
#include "core/point.h"

namespace tolva {

// One stroke drawn on an image. Points are fractions of the image (x = 0 the
// left edge, x = 1 the right, y = 0 the top, y = 1 the bottom); the width is a
// fraction of the image width in both directions.
//
// The points are an implicitly shared list, so copying a stroke (and with it a
// document snapshot) does not copy its points until one side changes them.
struct AnnotationStroke {
    QUuid id;
    QList<Point> points;
    AnnotationColor color = AnnotationColor::Red;
    double width = 0.006;
    AnnotationStrokeKind kind = AnnotationStrokeKind::freehand;

    bool isDrawable() const { return !points.isEmpty(); }
    std::optional<Point> startPoint() const;
    std::optional<Point> endPoint() const;

    friend bool operator==(const AnnotationStroke&, const AnnotationStroke&) = default;
};

}  // namespace tolva
