/*
 * Converts annotation colours to and from QColor and JSON, and hashes them. The stored doubles may
 * hold anything, so each way out has its own guard: drawing forces components into range, while
 * writing JSON refuses what is not finite.
 */
#include "core/annotation_color.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace tolva {
namespace {

float drawable(double component) {
    // This test comes first because clamp would hand a NaN straight back.
    if (std::isnan(component)) return 0.0f;
    return static_cast<float>(std::clamp(component, 0.0, 1.0));
}

template <class Json>
std::optional<double> readNumber(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->template get<double>();
}

// One template serves both JSON types, so the two public overloads accept exactly the same input.
template <class Json>
std::optional<AnnotationColor> readColor(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto r = readNumber(j, "red");
    const auto g = readNumber(j, "green");
    const auto b = readNumber(j, "blue");
    const auto a = readNumber(j, "alpha");
    if (!r || !g || !b || !a) return std::nullopt;
    return AnnotationColor{*r, *g, *b, *a};
}

}  // namespace

QColor AnnotationColor::toQColor() const {
    return QColor::fromRgbF(drawable(red), drawable(green), drawable(blue), drawable(alpha));
}

AnnotationColor AnnotationColor::fromQColor(const QColor& color) {
    if (!color.isValid()) return Black;
    // The extended form keeps components outside 0...1, which plain RGB would cut off.
    const QColor rgb = color.toExtendedRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

std::optional<nlohmann::ordered_json> annotationColorToJson(const AnnotationColor& c) {
    for (const double v : {c.red, c.green, c.blue, c.alpha}) {
        // JSON has no NaN or infinity; the library would write null, which readColor refuses.
        if (!std::isfinite(v)) return std::nullopt;
    }
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["red"] = c.red;
    j["green"] = c.green;
    j["blue"] = c.blue;
    j["alpha"] = c.alpha;
    return j;
}

std::optional<AnnotationColor> annotationColorFromJson(const nlohmann::ordered_json& j) {
    return readColor(j);
}
std::optional<AnnotationColor> annotationColorFromJson(const nlohmann::json& j) { return readColor(j); }

}  // namespace tolva

std::size_t std::hash<tolva::AnnotationColor>::operator()(const tolva::AnnotationColor& c) const noexcept {
    std::size_t seed = 0;
    for (const double v : {c.red, c.green, c.blue, c.alpha}) {
        // +0.0 and -0.0 compare equal, so they must hash alike.
        const std::size_t h = std::hash<double>{}(v == 0 ? 0.0 : v);
        // Mixing in the shifted seed makes the position of a component count, not just its value.
        seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
}
