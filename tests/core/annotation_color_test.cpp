/*
 * Pins down the values and conversions of AnnotationColor: the palette, luminance, equality and
 * hashing, QColor and JSON. Components are stored as given, even outside 0 to 1, and are clamped
 * only on the way to a QColor. JSON keeps such values too but refuses numbers that are not finite.
 */
#include <cmath>
#include <unordered_set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/annotation_color.h"

namespace tolva {
namespace {

TEST(AnnotationColorTest, PaletteIsTheEightNamedColoursInIndexOrder) {
    struct Entry {
        const char* name;
        AnnotationColor color;
        double red, green, blue;
        // A weighted sum of the components. For red, 0.2126 * 0.93 + 0.7152 * 0.2 + 0.0722 * 0.2 =
        // 0.355198.
        double luminance;
    };
    const Entry table[] = {
        {"red", AnnotationColor::Red, 0.93, 0.2, 0.2, 0.355198},
        {"orange", AnnotationColor::Orange, 1, 0.58, 0.1, 0.634636},
        {"yellow", AnnotationColor::Yellow, 1, 0.84, 0.1, 0.820588},
        {"green", AnnotationColor::Green, 0.2, 0.72, 0.36, 0.583456},
        {"blue", AnnotationColor::Blue, 0.18, 0.49, 0.96, 0.458028},
        {"purple", AnnotationColor::Purple, 0.58, 0.35, 0.92, 0.440052},
        {"black", AnnotationColor::Black, 0, 0, 0, 0},
        {"white", AnnotationColor::White, 1, 1, 1, 1},
    };
    ASSERT_EQ(AnnotationColor::palette.size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const Entry& e = table[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(AnnotationColor::palette[i], e.color);
        EXPECT_EQ(e.color, (AnnotationColor{e.red, e.green, e.blue, 1}));
        // The table has six decimals, so the tolerance is half a unit of the last one.
        EXPECT_NEAR(e.color.luminance(), e.luminance, 5e-7);
    }
    EXPECT_EQ(AnnotationColor::Black.luminance(), 0);
    EXPECT_EQ(AnnotationColor::White.luminance(), 1);
}

TEST(AnnotationColorTest, LuminanceUsesStoredComponentsAndIgnoresAlpha) {
    EXPECT_DOUBLE_EQ((AnnotationColor{0.5, 0.5, 0.5, 0}).luminance(), 0.5);
    // 1.5 is not clamped to 1 first, so the result is 0.3189 and not 0.2126.
    EXPECT_DOUBLE_EQ((AnnotationColor{1.5, 0, 0, 1}).luminance(), 0.2126 * 1.5);
}

TEST(AnnotationColorTest, EqualityAndHashAreExactOverAllFourComponents) {
    const AnnotationColor a{0.1, 0.2, 0.3, 0.4};
    EXPECT_EQ(a, (AnnotationColor{0.1, 0.2, 0.3, 0.4}));
    EXPECT_NE(a, (AnnotationColor{0.1, 0.2, 0.3, 0.41}));
    // The next double above 0.3 already makes a different colour. With no tolerance, equality
    // stays consistent with the hash.
    EXPECT_NE(a, (AnnotationColor{0.1, 0.2, std::nextafter(0.3, 1.0), 0.4}));
    std::unordered_set<AnnotationColor> set(AnnotationColor::palette.begin(), AnnotationColor::palette.end());
    // The same components as Red, so the set must find it equal and stay at 8.
    set.insert(AnnotationColor{0.93, 0.2, 0.2, 1});
    EXPECT_EQ(set.size(), 8u);
    EXPECT_TRUE(set.contains(AnnotationColor::Purple));
}

TEST(AnnotationColorTest, QColorConversion) {
    const QColor drawn = AnnotationColor{1.5, -0.2, 0.5, 0.25}.toQColor();
    EXPECT_EQ(drawn.spec(), QColor::Rgb);
    EXPECT_FLOAT_EQ(drawn.redF(), 1.0f) << "drawing clamps";
    EXPECT_FLOAT_EQ(drawn.greenF(), 0.0f);
    // QColor keeps 16 bits per channel, in steps of about 0.000015, so 0.5 does not come back
    // exactly.
    EXPECT_NEAR(drawn.blueF(), 0.5, 1e-4);
    EXPECT_NEAR(drawn.alphaF(), 0.25, 1e-4);
    EXPECT_EQ((AnnotationColor{NAN, 0, 0, 1}).toQColor(), QColor(0, 0, 0)) << "not a number draws as 0";

    // Hue 0 at full saturation and value is pure red. The colour has to be converted to RGB before
    // its components are read.
    const AnnotationColor fromHsv = AnnotationColor::fromQColor(QColor::fromHsvF(0, 1, 1, 0.5f));
    EXPECT_NEAR(fromHsv.red, 1, 1e-4);
    EXPECT_NEAR(fromHsv.green, 0, 1e-4);
    EXPECT_NEAR(fromHsv.blue, 0, 1e-4);
    EXPECT_NEAR(fromHsv.alpha, 0.5, 1e-4);
    EXPECT_EQ(AnnotationColor::fromQColor(QColor()), (AnnotationColor{0, 0, 0, 1}))
        << "invalid gives opaque black";
}

TEST(AnnotationColorTest, JsonWritesTheFourComponentsInOrder) {
    const auto j = annotationColorToJson(AnnotationColor{0.93, 0.2, 1.5, 1});
    ASSERT_TRUE(j);
    EXPECT_EQ(j->dump(), R"({"red":0.93,"green":0.2,"blue":1.5,"alpha":1.0})");
    // JSON has no infinity or NaN, and the library would write null for them, which the reader
    // rejects. The conversion returns nothing instead.
    EXPECT_FALSE(annotationColorToJson(AnnotationColor{0, INFINITY, 0, 1}));
    EXPECT_FALSE(annotationColorToJson(AnnotationColor{0, 0, 0, NAN}));
}

TEST(AnnotationColorTest, JsonReading) {
    struct Case {
        const char* json;
        std::optional<AnnotationColor> expected;
    };
    // Key order, whole numbers, unknown keys and values outside 0 to 1 are accepted. A missing or
    // null alpha fails instead of becoming 1, and strings and booleans do not count as numbers.
    const Case cases[] = {
        {R"({"alpha":1,"blue":0.2,"green":0.2,"red":0.93})", AnnotationColor::Red},
        {R"({"red":1.5,"green":-1,"blue":0,"alpha":0.5,"extra":"x"})", AnnotationColor{1.5, -1, 0, 0.5}},
        {R"({"red":1,"green":1,"blue":1})", std::nullopt},
        {R"({"red":1,"green":1,"blue":1,"alpha":null})", std::nullopt},
        {R"({"red":"1","green":1,"blue":1,"alpha":1})", std::nullopt},
        {R"({"red":true,"green":1,"blue":1,"alpha":1})", std::nullopt},
        {R"([1,1,1,1])", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // The ordered and the sorted JSON types are distinct C++ types, so the reader has to
        // accept both and give the same answer.
        EXPECT_EQ(annotationColorFromJson(nlohmann::ordered_json::parse(c.json)), c.expected);
        EXPECT_EQ(annotationColorFromJson(nlohmann::json::parse(c.json)), c.expected);
    }
}

}  // namespace
}  // namespace tolva
