#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include <QString>
#include <QStringView>
#include <nlohmann/json_fwd.hpp>

#include "core/annotation_stroke_kind.h"

namespace tolva {

// The tools of the screen-drawing toolbar. The raw value is the case name
// ("pen", "eyedropper", …). Usable in a switch.
class ScreenDrawTool {
public:
    enum Value : std::uint8_t {
        pen,
        eraser,
        line,
        arrow,
        rectangle,
        ellipse,
        text,
        move,
        eyedropper,
        ruler,
        inspector
    };
    static constexpr std::size_t count = 11;

    constexpr ScreenDrawTool(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    // The tool with exactly this case name (case-sensitive), or none.
    static std::optional<ScreenDrawTool> fromRawValue(QStringView raw);
    // In toolbar order: pen first, inspector last.
    static const std::array<ScreenDrawTool, count>& allCases();

    QString rawValue() const;
    QString title() const;
    // The colour picker, the ruler and the pixel inspector, which draw nothing.
    bool isInspectionTool() const { return value_ == eyedropper || value_ == ruler || value_ == inspector; }
    // The kind of stroke a shape tool draws; none for the pen (freehand) and
    // the tools that draw no shape.
    std::optional<AnnotationStrokeKind> shapeKind() const;

private:
    Value value_;
};

// JSON form: the raw value string; a string that names no tool fails.
nlohmann::ordered_json toJson(ScreenDrawTool tool);
std::optional<ScreenDrawTool> screenDrawToolFromJson(const nlohmann::ordered_json& json);

}  // namespace tolva

template <>
struct std::hash<tolva::ScreenDrawTool> {
    std::size_t operator()(tolva::ScreenDrawTool t) const noexcept {
        return static_cast<std::size_t>(static_cast<tolva::ScreenDrawTool::Value>(t));
    }
};
