#pragma once

#include <QString>
#include <QUuid>

#include "core/annotation_color.h"
#include "core/point.h"

namespace tolva {

// A text note drawn on an image as a pill: the text on a rounded box.
// `position` is the box's top-left corner in fractions of the image;
// `fontSize` is a fraction of the image height and `maxWidth`, where the text
// wraps, a fraction of the image width.
struct AnnotationText {
    QUuid id;
    QString text;
    Point position;
    AnnotationColor color = AnnotationColor::Red;
    double fontSize = 0;
    double maxWidth = 0;

    // Texts compare by canonical equivalence (a composed and a decomposed
    // "é" are the same note).
    friend bool operator==(const AnnotationText& a, const AnnotationText& b);
};

}  // namespace tolva
