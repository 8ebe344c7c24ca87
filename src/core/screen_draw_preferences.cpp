/*
 * Repairs the drawing choices and converts them to and from JSON. A record built in code may hold
 * values out of range, so the accessors work out a usable value on each call and leave the fields
 * alone. Reading from JSON stores the results of those same accessors in the record, while writing
 * puts out the fields unrepaired.
 */
#include "core/screen_draw_preferences.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace tolva {

namespace {

double resolved(double value, double fallback, double lower, double upper) {
    // NaN would pass through both comparisons below, and infinity would become the upper limit
    // instead of the fallback.
    if (!std::isfinite(value)) return fallback;
    return std::min(std::max(value, lower), upper);
}

template <std::size_t N>
double nearestOption(const std::array<double, N>& options, double value) {
    double best = options[0];
    for (std::size_t i = 1; i < N; ++i) {
        // The strict comparison keeps the earlier option on a tie, which is the smaller one as the
        // lists ascend: 9 lies 2 away from both 7 and 11 and gives 7.
        if (std::abs(options[i] - value) < std::abs(best - value)) best = options[i];
    }
    return best;
}

bool isPaletteIndex(std::int64_t index) {
    return index >= 0 && index < std::int64_t(AnnotationColor::palette.size());
}

// A whole number that fits 64 signed bits; an integral decimal such as 5.0 is
// the same number.
std::optional<std::int64_t> readInt64(const nlohmann::ordered_json& j) {
    if (j.is_number_integer()) {
        // A larger unsigned value would turn negative when read as signed.
        if (j.is_number_unsigned() &&
            j.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return j.get<std::int64_t>();
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // The upper bound itself is excluded: the largest signed 64-bit integer has no exact
        // double and rounds up to it. The range must be tested before the cast, which is undefined
        // outside it.
        if (!std::isfinite(d) || d != std::floor(d) || d < -9223372036854775808.0 ||
            d >= 9223372036854775808.0)
            return std::nullopt;
        return std::int64_t(d);
    }
    return std::nullopt;
}

// The value of an optional key: nullptr when absent or null.
const nlohmann::ordered_json* present(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    // The pointer leads into the object, so it holds only while the object lives unchanged.
    return &*it;
}

}  // namespace

AnnotationColor ScreenDrawPreferences::color() const {
    return AnnotationColor::palette[isPaletteIndex(colorIndex) ? std::size_t(colorIndex) : 0];
}

AnnotationColor ScreenDrawPreferences::resolvedColor() const {
    // The flag alone is not enough: set without a colour, it falls back to the palette.
    return usesCustomColor && customColor ? *customColor : color();
}

double ScreenDrawPreferences::resolvedPenWidth() const { return resolved(penWidth, defaultPenWidth, 1, 24); }

double ScreenDrawPreferences::resolvedTextFontSize() const {
    return resolved(textFontSize, defaultTextFontSize, 8, 96);
}

double ScreenDrawPreferences::penWidthOption() const {
    // A width of 30 is first limited to 24 and then gives 11; a width that is not finite becomes
    // 4.
    return nearestOption(penWidthOptions, resolvedPenWidth());
}

double ScreenDrawPreferences::textSizeOption() const {
    return nearestOption(textSizeOptions, resolvedTextFontSize());
}

bool operator==(const ScreenDrawPreferences& a, const ScreenDrawPreferences& b) {
    const auto& p = a.screenshotDirectoryPath;
    const auto& q = b.screenshotDirectoryPath;
    // Normalising comes last, when both paths are present and differ as stored. An accented letter
    // held as one character equals the same letter held as a base and a combining mark.
    const bool samePath = p.has_value() == q.has_value() && (!p || *p == *q ||
                                                             p->normalized(QString::NormalizationForm_C) ==
                                                                 q->normalized(QString::NormalizationForm_C));
    return a.colorIndex == b.colorIndex && a.penWidth == b.penWidth && a.textFontSize == b.textFontSize &&
           samePath && a.customColor == b.customColor && a.usesCustomColor == b.usesCustomColor;
}

nlohmann::ordered_json toJson(const ScreenDrawPreferences& preferences) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["colorIndex"] = preferences.colorIndex;
    json["penWidth"] = preferences.penWidth;
    json["textFontSize"] = preferences.textFontSize;
    if (preferences.screenshotDirectoryPath)
        json["screenshotDirectoryPath"] = preferences.screenshotDirectoryPath->toStdString();
    if (preferences.customColor) {
        // The colour's own writer refuses non-finite components; carry the
        // fault on as a non-finite number so the record's writer refuses it.
        const auto color = annotationColorToJson(*preferences.customColor);
        json["customColor"] =
            color ? *color : nlohmann::ordered_json(std::numeric_limits<double>::quiet_NaN());
    }
    json["usesCustomColor"] = preferences.usesCustomColor;
    return json;
}

std::optional<ScreenDrawPreferences> screenDrawPreferencesFromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) return std::nullopt;
    // Starts from the defaults, so a key that is absent or null needs no branch of its own.
    ScreenDrawPreferences p;

    if (const auto* v = present(json, "colorIndex")) {
        const auto index = readInt64(*v);
        if (!index) return std::nullopt;
        p.colorIndex = *index;
    }
    if (const auto* v = present(json, "penWidth")) {
        if (!v->is_number()) return std::nullopt;
        p.penWidth = v->get<double>();
    }
    if (const auto* v = present(json, "textFontSize")) {
        if (!v->is_number()) return std::nullopt;
        p.textFontSize = v->get<double>();
    }
    if (const auto* v = present(json, "screenshotDirectoryPath")) {
        if (!v->is_string()) return std::nullopt;
        p.screenshotDirectoryPath = QString::fromStdString(v->get_ref<const std::string&>());
    }
    if (const auto* v = present(json, "customColor")) {
        p.customColor = annotationColorFromJson(*v);
        if (!p.customColor) return std::nullopt;
    }
    if (const auto* v = present(json, "usesCustomColor")) {
        if (!v->is_boolean()) return std::nullopt;
        p.usesCustomColor = v->get<bool>();
    }

    // The repairs wait until the keys are read, since usesCustomColor depends on customColor. A
    // penWidth of 100 is stored as 24 and a colorIndex of -1 as 0. A custom colour that is not in
    // use is kept.
    if (!isPaletteIndex(p.colorIndex)) p.colorIndex = 0;
    p.penWidth = p.resolvedPenWidth();
    p.textFontSize = p.resolvedTextFontSize();
    p.usesCustomColor = p.usesCustomColor && p.customColor.has_value();
    return p;
}

}  // namespace tolva
