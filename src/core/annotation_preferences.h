#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "core/annotation_color.h"

namespace tolva {

// The pen of pins: indices into the palette and the width list, as the pin
// toolbar last set them.
struct AnnotationPreferences {
    // Fractions of the image width.
    static constexpr std::array<double, 3> penWidths{0.004, 0.007, 0.012};

    std::int64_t penColorIndex = 0;
    std::int64_t penWidthIndex = 1;

    // The palette entry at the index; any other index gives red.
    AnnotationColor penColor() const;
    // The width at the index; any other index gives the middle width.
    double penWidth() const;

    // Every key optional; a value of the wrong type fails the whole object.
    nlohmann::ordered_json toJson() const;
    static std::optional<AnnotationPreferences> fromJson(const nlohmann::ordered_json& j);

    friend bool operator==(const AnnotationPreferences&, const AnnotationPreferences&) = default;
};

}  // namespace tolva
