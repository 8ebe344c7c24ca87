#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include "core/annotation_color.h"

namespace tolva {

// The persisted choices of the screen drawing. Built directly, the values are
// kept as given; the resolved… accessors bring them into range, and reading
// from JSON stores them repaired.
struct ScreenDrawPreferences {
    static constexpr double defaultPenWidth = 4;
    static constexpr double defaultTextFontSize = 20;
    // The pen widths and text sizes offered, in points.
    static constexpr std::array<double, 4> penWidthOptions{2, 4, 7, 11};
    static constexpr std::array<double, 6> textSizeOptions{12, 16, 20, 28, 36, 48};

    // Index into AnnotationColor::palette.
    std::int64_t colorIndex = 0;
    double penWidth = defaultPenWidth;
    double textFontSize = defaultTextFontSize;
    // The folder for drawing screenshots; none means the Desktop.
    std::optional<QString> screenshotDirectoryPath;
    // The colour last picked with the colour picker.
    std::optional<AnnotationColor> customColor;
    // The drawing uses customColor instead of the palette.
    bool usesCustomColor = false;

    // The palette colour of colorIndex; an index outside the palette gives
    // the first entry (red).
    AnnotationColor color() const;
    // The custom colour when it is chosen and present, else color().
    AnnotationColor resolvedColor() const;
    // 4 when not finite, else limited to 1 … 24.
    double resolvedPenWidth() const;
    // 20 when not finite, else limited to 8 … 96.
    double resolvedTextFontSize() const;
    // The offered value nearest to the resolved one; the smaller on a tie.
    double penWidthOption() const;
    double textSizeOption() const;

    // The path compares by canonical equivalence, as all the record's texts do.
    friend bool operator==(const ScreenDrawPreferences& a, const ScreenDrawPreferences& b);
};

// {"colorIndex", "penWidth", "textFontSize", "screenshotDirectoryPath",
// "customColor", "usesCustomColor"}, the values as held; the folder and the
// custom colour are left out when absent. A non-finite number is carried into
// the JSON value unchanged; the record's writer refuses it.
nlohmann::ordered_json toJson(const ScreenDrawPreferences& preferences);
// Missing or null keys take their defaults. A present key of the wrong kind
// (a whole number for "colorIndex", a complete colour for "customColor"), or
// a value that is not an object, fails (nullopt). What is read is repaired:
// an index outside the palette becomes 0, the width and size are resolved,
// and the custom colour is used only when one was read. Other keys are
// ignored; the path is not checked.
std::optional<ScreenDrawPreferences> screenDrawPreferencesFromJson(const nlohmann::ordered_json& json);

}  // namespace tolva
