/*
 * Turns the stored pen indices into a colour and a width, and reads and writes them as JSON. An
 * index outside its list is caught only when penColor() or penWidth() looks it up.
 */
#include "core/annotation_preferences.h"

#include "core/json_fields.h"

namespace tolva {

using namespace json_fields;

AnnotationColor AnnotationPreferences::penColor() const {
    if (penColorIndex >= 0 && penColorIndex < std::int64_t(AnnotationColor::palette.size()))
        return AnnotationColor::palette[std::size_t(penColorIndex)];
    return AnnotationColor::Red;
}

double AnnotationPreferences::penWidth() const {
    if (penWidthIndex >= 0 && penWidthIndex < std::int64_t(penWidths.size()))
        return penWidths[std::size_t(penWidthIndex)];
    return penWidths[1];
}

nlohmann::ordered_json AnnotationPreferences::toJson() const {
    Json j = Json::object();
    j["penColorIndex"] = penColorIndex;
    j["penWidthIndex"] = penWidthIndex;
    return j;
}

std::optional<AnnotationPreferences> AnnotationPreferences::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    AnnotationPreferences p;
    // The first field that fails to read stops the chain, and the half-filled p is then discarded.
    const bool ok = readOptional(j, "penColorIndex", p.penColorIndex, readInt64) &&
                    readOptional(j, "penWidthIndex", p.penWidthIndex, readInt64);
    if (!ok) return std::nullopt;
    return p;
}

}  // namespace tolva
