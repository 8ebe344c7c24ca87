/*
 * Checks how stored pen indices turn into a colour and a width, and how the preferences are read
 * from and written to JSON. An index is kept as it was read, even outside its list, and the
 * default replaces it only when penColor or penWidth is asked.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/annotation_preferences.h"

namespace tolva {
namespace {

using Json = nlohmann::ordered_json;

TEST(AnnotationPreferencesTest, PenColorAndWidthFallBackOutsideTheirLists) {
    // The list ends at index 7; 8, -1 and both 64-bit extremes must give red without being used as
    // an index.
    const struct {
        std::int64_t index;
        AnnotationColor color;
    } colors[] = {
        {0, AnnotationColor::Red},         {3, AnnotationColor::palette[3]},
        {7, AnnotationColor::White},       {8, AnnotationColor::Red},
        {-1, AnnotationColor::Red},        {INT64_MIN, AnnotationColor::Red},
        {INT64_MAX, AnnotationColor::Red},
    };
    for (const auto& c : colors) {
        AnnotationPreferences p;
        p.penColorIndex = c.index;
        EXPECT_EQ(p.penColor(), c.color) << c.index;
    }
    const struct {
        std::int64_t index;
        double width;
    } widths[] = {{0, 0.004}, {1, 0.007}, {2, 0.012}, {3, 0.007}, {-1, 0.007}, {INT64_MIN, 0.007}};
    for (const auto& c : widths) {
        AnnotationPreferences p;
        p.penWidthIndex = c.index;
        EXPECT_EQ(p.penWidth(), c.width) << c.index;
    }
}

TEST(AnnotationPreferencesTest, JsonForm) {
    EXPECT_EQ(AnnotationPreferences().toJson().dump(), R"({"penColorIndex":0,"penWidthIndex":1})");
    // Missing and null keys take the defaults 0 and 1, and out-of-range numbers such as -4 and 99
    // are kept. A wrong type refuses the whole object, as does 9223372036854775808, one more than
    // a signed 64-bit integer holds.
    const struct {
        const char* json;
        std::optional<AnnotationPreferences> expected;
    } cases[] = {
        {R"({})", AnnotationPreferences{0, 1}},
        {R"({"penColorIndex":null,"penWidthIndex":2})", AnnotationPreferences{0, 2}},
        {R"({"penColorIndex":-4,"penWidthIndex":99,"other":1})", AnnotationPreferences{-4, 99}},
        {R"({"penColorIndex":"3"})", std::nullopt},
        {R"({"penWidthIndex":1.5})", std::nullopt},
        {R"({"penWidthIndex":9223372036854775808})", std::nullopt},
        {R"([])", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnnotationPreferences::fromJson(Json::parse(c.json)), c.expected) << c.json;
}

}  // namespace
}  // namespace tolva
