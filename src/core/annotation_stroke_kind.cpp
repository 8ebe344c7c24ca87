/*
 * Maps stroke kinds to their names and back. The reverse lookup compares against the forward
 * function, so the switch is the one place that holds the spellings.
 */
#include "core/annotation_stroke_kind.h"

namespace tolva {

std::string_view annotationStrokeKindName(AnnotationStrokeKind kind) {
    switch (kind) {
        case AnnotationStrokeKind::freehand:
            return "freehand";
        case AnnotationStrokeKind::line:
            return "line";
        case AnnotationStrokeKind::arrow:
            return "arrow";
        case AnnotationStrokeKind::rectangle:
            return "rectangle";
        case AnnotationStrokeKind::ellipse:
            return "ellipse";
    }
    // Reached only by a value outside the enumerators, such as one from a cast.
    return "freehand";
}

std::optional<AnnotationStrokeKind> annotationStrokeKindFromName(std::string_view name) {
    for (const AnnotationStrokeKind kind : allAnnotationStrokeKinds) {
        if (annotationStrokeKindName(kind) == name) return kind;
    }
    return std::nullopt;
}

}  // namespace tolva
