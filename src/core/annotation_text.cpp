/*
 * Compares two notes field by field, normalizing the texts only when they differ as stored, so
 * identical strings skip that cost.
 */
#include "core/annotation_text.h"

namespace tolva {

bool operator==(const AnnotationText& a, const AnnotationText& b) {
    const bool sameText = a.text == b.text || a.text.normalized(QString::NormalizationForm_C) ==
                                                  b.text.normalized(QString::NormalizationForm_C);
    return a.id == b.id && sameText && a.position == b.position && a.color == b.color &&
           a.fontSize == b.fontSize && a.maxWidth == b.maxWidth;
}

}  // namespace tolva
