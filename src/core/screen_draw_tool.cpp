/*
 * Gives each drawing tool its text forms and maps it to a stroke kind. The enum value indexes one
 * table of names, and reading a name walks allCases() and compares against that same table, so
 * writing and reading agree. The JSON functions wrap these two directions.
 */
#include "core/screen_draw_tool.h"

#include <nlohmann/json.hpp>

namespace tolva {

namespace {

// The tool's enum value is its row number, so a new case needs its row at the same position in the
// table; a missing last row would still compile and leave null pointers.
struct ToolInfo {
    const char* rawValue;
    const char* title;
};

// In case order.
constexpr ToolInfo kTools[ScreenDrawTool::count] = {
    {"pen", "Pen"},
    {"eraser", "Eraser"},
    {"line", "Line"},
    {"arrow", "Arrow"},
    {"rectangle", "Rectangle"},
    {"ellipse", "Ellipse"},
    {"text", "Text"},
    {"move", "Move"},
    {"eyedropper", "Color Picker"},
    {"ruler", "Ruler"},
    {"inspector", "Pixel Inspector"},
};

const ToolInfo& info(ScreenDrawTool tool) { return kTools[static_cast<ScreenDrawTool::Value>(tool)]; }

}  // namespace

std::optional<ScreenDrawTool> ScreenDrawTool::fromRawValue(QStringView raw) {
    for (ScreenDrawTool tool : allCases()) {
        if (raw == QLatin1String(info(tool).rawValue)) return tool;
    }
    return std::nullopt;
}

const std::array<ScreenDrawTool, ScreenDrawTool::count>& ScreenDrawTool::allCases() {
    static const std::array<ScreenDrawTool, count> all{pen,  eraser, line,       arrow, rectangle, ellipse,
                                                       text, move,   eyedropper, ruler, inspector};
    return all;
}

QString ScreenDrawTool::rawValue() const { return QString::fromLatin1(info(*this).rawValue); }
QString ScreenDrawTool::title() const { return QString::fromLatin1(info(*this).title); }

std::optional<AnnotationStrokeKind> ScreenDrawTool::shapeKind() const {
    switch (value_) {
        case line:
            return AnnotationStrokeKind::line;
        case arrow:
            return AnnotationStrokeKind::arrow;
        case rectangle:
            return AnnotationStrokeKind::rectangle;
        case ellipse:
            return AnnotationStrokeKind::ellipse;
        // A new tool lands here and has no shape until it gets a case.
        default:
            return std::nullopt;
    }
}

nlohmann::ordered_json toJson(ScreenDrawTool tool) { return tool.rawValue().toStdString(); }

std::optional<ScreenDrawTool> screenDrawToolFromJson(const nlohmann::ordered_json& json) {
    // get_ref throws on a value that is not a string.
    if (!json.is_string()) return std::nullopt;
    return ScreenDrawTool::fromRawValue(QString::fromStdString(json.get_ref<const std::string&>()));
}

}  // namespace tolva
