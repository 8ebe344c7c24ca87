#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>

#include <QColor>
#include <nlohmann/json_fwd.hpp>

namespace tolva {

// An sRGB colour of an annotation: four components in 0...1, not
// premultiplied. Nothing clamps or checks them; drawing clamps.
struct AnnotationColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // The named pen colours, all opaque. Capitalised because the lower-case
    // names are the components.
    static const AnnotationColor Red;
    static const AnnotationColor Orange;
    static const AnnotationColor Yellow;
    static const AnnotationColor Green;
    static const AnnotationColor Blue;
    static const AnnotationColor Purple;
    static const AnnotationColor Black;
    static const AnnotationColor White;

    // The eight pen colours in the order settings refer to them by index.
    static const std::array<AnnotationColor, 8> palette;

    // Relative brightness of the stored components as they are (no conversion
    // to linear light), alpha ignored.
    double luminance() const { return 0.2126 * red + 0.7152 * green + 0.0722 * blue; }

    // The colour for drawing, components clamped to 0...1 (not a number
    // counts as 0).
    QColor toQColor() const;
    // The colour's sRGB components; an invalid colour gives opaque black.
    static AnnotationColor fromQColor(const QColor& color);

    // Exact comparison of the four doubles.
    friend bool operator==(const AnnotationColor&, const AnnotationColor&) = default;
};

inline constexpr AnnotationColor AnnotationColor::Red{0.93, 0.2, 0.2, 1};
inline constexpr AnnotationColor AnnotationColor::Orange{1, 0.58, 0.1, 1};
inline constexpr AnnotationColor AnnotationColor::Yellow{1, 0.84, 0.1, 1};
inline constexpr AnnotationColor AnnotationColor::Green{0.2, 0.72, 0.36, 1};
inline constexpr AnnotationColor AnnotationColor::Blue{0.18, 0.49, 0.96, 1};
inline constexpr AnnotationColor AnnotationColor::Purple{0.58, 0.35, 0.92, 1};
inline constexpr AnnotationColor AnnotationColor::Black{0, 0, 0, 1};
inline constexpr AnnotationColor AnnotationColor::White{1, 1, 1, 1};
inline constexpr std::array<AnnotationColor, 8> AnnotationColor::palette{
    AnnotationColor::Red,  AnnotationColor::Orange, AnnotationColor::Yellow, AnnotationColor::Green,
    AnnotationColor::Blue, AnnotationColor::Purple, AnnotationColor::Black,  AnnotationColor::White};

// The JSON form {"red": r, "green": g, "blue": b, "alpha": a}. Writing fails
// (nullopt) when a component is not finite. Reading needs all four keys as
// numbers (integer or decimal), ignores other keys and checks no range.
std::optional<nlohmann::ordered_json> annotationColorToJson(const AnnotationColor& color);
std::optional<AnnotationColor> annotationColorFromJson(const nlohmann::ordered_json& j);
std::optional<AnnotationColor> annotationColorFromJson(const nlohmann::json& j);

}  // namespace tolva

template <>
struct std::hash<tolva::AnnotationColor> {
    std::size_t operator()(const tolva::AnnotationColor& c) const noexcept;
};
