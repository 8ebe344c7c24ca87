#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tolva {

// How a stroke's points are read:
// - freehand: the polyline through all points; one point is a dot;
// - line, arrow: the segment from the first to the last point (the arrow's
//   head at the last point); points in between are ignored;
// - rectangle, ellipse: the axis-aligned box spanned by the first and last
//   point as opposite corners; the ellipse is inscribed in it.
enum class AnnotationStrokeKind { freehand, line, arrow, rectangle, ellipse };

inline constexpr std::array<AnnotationStrokeKind, 5> allAnnotationStrokeKinds{
    AnnotationStrokeKind::freehand, AnnotationStrokeKind::line, AnnotationStrokeKind::arrow,
    AnnotationStrokeKind::rectangle, AnnotationStrokeKind::ellipse};

// The stored name of a kind: its case name ("freehand", "line", …).
std::string_view annotationStrokeKindName(AnnotationStrokeKind kind);
// Exact, case-sensitive match of one of the five names.
std::optional<AnnotationStrokeKind> annotationStrokeKindFromName(std::string_view name);

}  // namespace tolva
