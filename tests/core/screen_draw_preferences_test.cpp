/*
 * Checks drawing preferences as they pass between memory and JSON. Decoding repairs numbers that
 * are out of range but refuses the whole object when a key has the wrong kind of value. Values set
 * in memory are stored and written as they are; the resolved accessors bring them into range when
 * asked, and the option accessors then pick the nearest offered size. So a value can be out of
 * range in memory and in the written JSON, yet come back repaired after a round trip.
 */
#include <limits>
#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/screen_draw_preferences.h"

namespace tolva {
namespace {

using Json = nlohmann::ordered_json;

// Records a failure when the text is refused, then returns the defaults so that the calling test
// can go on without reading an empty optional.
ScreenDrawPreferences decode(const char* text) {
    const auto p = screenDrawPreferencesFromJson(Json::parse(text));
    EXPECT_TRUE(p.has_value()) << text;
    return p.value_or(ScreenDrawPreferences{});
}

TEST(ScreenDrawPreferencesTest, EmptyObjectGivesTheDefaults) {
    const ScreenDrawPreferences p = decode("{}");
    EXPECT_EQ(p, ScreenDrawPreferences{});
    EXPECT_EQ(p.colorIndex, 0);
    EXPECT_EQ(p.penWidth, 4);
    EXPECT_EQ(p.textFontSize, 20);
    EXPECT_EQ(p.screenshotDirectoryPath, std::nullopt);
    EXPECT_EQ(p.customColor, std::nullopt);
    EXPECT_FALSE(p.usesCustomColor);
    EXPECT_EQ(p.resolvedColor(), (AnnotationColor{0.93, 0.2, 0.2, 1}));
    EXPECT_EQ(p.penWidthOption(), 4);
    EXPECT_EQ(p.textSizeOption(), 20);
}

TEST(ScreenDrawPreferencesTest, DecodingRepairsWhatItReads) {
    const AnnotationColor teal{0.1, 0.6, 0.6, 1};
    struct Case {
        const char* json;
        // These four are the stored fields after decoding; the colour and the two options that
        // follow are what the accessors derive from them.
        std::int64_t colorIndex;
        double penWidth, textFontSize;
        bool usesCustomColor;
        AnnotationColor resolvedColor;
        double penOption, textOption;
    };
    // An index outside 0 to 7 becomes 0, and 4.0 passes as a whole number. A pen width is held
    // within 1 to 24 and a text size within 8 to 96 before the nearest option is taken: 30 is
    // stored as 24 and shown as 11. The custom colour flag is turned off when no custom colour
    // comes with it.
    const Case cases[] = {
        {R"({"colorIndex": 9})", 0, 4, 20, false, AnnotationColor::Red, 4, 20},
        {R"({"colorIndex": -1})", 0, 4, 20, false, AnnotationColor::Red, 4, 20},
        {R"({"colorIndex": 7})", 7, 4, 20, false, AnnotationColor::White, 4, 20},
        {R"({"colorIndex": 4.0})", 4, 4, 20, false, AnnotationColor::Blue, 4, 20},
        {R"({"usesCustomColor": true})", 0, 4, 20, false, AnnotationColor::Red, 4, 20},
        {R"({"customColor": {"red": 0.1, "green": 0.6, "blue": 0.6, "alpha": 1}, "usesCustomColor": false})",
         0, 4, 20, false, AnnotationColor::Red, 4, 20},
        {R"({"customColor": {"red": 0.1, "green": 0.6, "blue": 0.6, "alpha": 1}, "usesCustomColor": true,
             "colorIndex": 3})",
         3, 4, 20, true, teal, 4, 20},
        {R"({"penWidth": 0.5})", 0, 1, 20, false, AnnotationColor::Red, 2, 20},
        {R"({"penWidth": 30})", 0, 24, 20, false, AnnotationColor::Red, 11, 20},
        {R"({"textFontSize": 5})", 0, 4, 8, false, AnnotationColor::Red, 4, 12},
        {R"({"textFontSize": 200})", 0, 4, 96, false, AnnotationColor::Red, 4, 48},
        {R"({"penWidth": null, "textFontSize": null, "colorIndex": null, "usesCustomColor": null})", 0, 4, 20,
         false, AnnotationColor::Red, 4, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const ScreenDrawPreferences p = decode(c.json);
        EXPECT_EQ(p.colorIndex, c.colorIndex);
        EXPECT_EQ(p.penWidth, c.penWidth);
        EXPECT_EQ(p.textFontSize, c.textFontSize);
        EXPECT_EQ(p.usesCustomColor, c.usesCustomColor);
        EXPECT_EQ(p.resolvedColor(), c.resolvedColor);
        EXPECT_EQ(p.penWidthOption(), c.penOption);
        EXPECT_EQ(p.textSizeOption(), c.textOption);
    }
    EXPECT_EQ(decode(R"({"customColor": {"red": 0.1, "green": 0.6, "blue": 0.6, "alpha": 1}})").customColor,
              teal)
        << "the colour is kept even when not used";
    EXPECT_EQ(decode(R"({"screenshotDirectoryPath": "/no/such/folder"})").screenshotDirectoryPath,
              QStringLiteral("/no/such/folder"))
        << "the path is not checked";
}

TEST(ScreenDrawPreferencesTest, DecodingFailsOnAKeyOfTheWrongKind) {
    // The line between repair and refusal: 9 is a whole number and is repaired, but 2.5 is not
    // whole and 1e30 does not fit in 64 bits, so both are refused. A colour without its alpha
    // fails the whole object too.
    const char* bad[] = {
        R"({"penWidth": "4"})",
        R"({"textFontSize": true})",
        R"({"colorIndex": 2.5})",
        R"({"colorIndex": "2"})",
        R"({"colorIndex": 1e30})",
        R"({"screenshotDirectoryPath": 5})",
        R"({"customColor": {"red": 1, "green": 0, "blue": 0}})",
        R"({"customColor": "red"})",
        R"({"usesCustomColor": 1})",
        R"([])",
        R"("screenDraw")",
    };
    for (const char* text : bad)
        EXPECT_EQ(screenDrawPreferencesFromJson(Json::parse(text)), std::nullopt) << text;
}

TEST(ScreenDrawPreferencesTest, ColorFollowsTheIndexInsideThePalette) {
    ScreenDrawPreferences p;
    for (std::int64_t i = 0; i < 8; ++i) {
        // The index is set directly, past the repair done by decoding, so color() has to check the
        // range itself.
        p.colorIndex = i;
        EXPECT_EQ(p.color(), AnnotationColor::palette[std::size_t(i)]);
    }
    // 8 is the first index past the palette. A negative index has to be caught before it is
    // converted to an unsigned one, where it would become huge.
    for (std::int64_t i : {std::int64_t(8), std::int64_t(-1), std::numeric_limits<std::int64_t>::min()}) {
        p.colorIndex = i;
        EXPECT_EQ(p.color(), AnnotationColor::Red) << i;
    }
}

TEST(ScreenDrawPreferencesTest, ResolvedValuesAndNearestOptions) {
    struct Case {
        double stored, resolved, option;
    };
    // Resolving clamps finite numbers, so 100 becomes 24 and -3 becomes 1, but NaN and infinity
    // give the default 4, not the nearest limit. The option is then chosen from the resolved
    // value: 9 is as far from 7 as from 11, and the smaller wins.
    const Case pen[] = {
        {3, 3, 2},  // equal distance: the smaller option
        {5.5, 5.5, 4},
        {9, 9, 7},
        {10, 10, 11},
        {100, 24, 11},
        {-3, 1, 2},
        {std::numeric_limits<double>::quiet_NaN(), 4, 4},
        {std::numeric_limits<double>::infinity(), 4, 4},
    };
    for (const auto& c : pen) {
        ScreenDrawPreferences p;
        p.penWidth = c.stored;
        EXPECT_EQ(p.resolvedPenWidth(), c.resolved) << c.stored;
        EXPECT_EQ(p.penWidthOption(), c.option) << c.stored;
    }
    // 18, 24, 32 and 42 each lie midway between two options and go to the smaller. Around the
    // midpoint 14, 13.9 goes to 12 and 14.1 to 16. Minus infinity gives the default 20, not the
    // lower limit 8.
    const Case text[] = {
        {18, 18, 16}, {24, 24, 20},     {32, 32, 28},
        {42, 42, 36}, {13.9, 13.9, 12}, {14.1, 14.1, 16},
        {1, 8, 12},   {500, 96, 48},    {-std::numeric_limits<double>::infinity(), 20, 20},
    };
    for (const auto& c : text) {
        ScreenDrawPreferences p;
        p.textFontSize = c.stored;
        EXPECT_EQ(p.resolvedTextFontSize(), c.resolved) << c.stored;
        EXPECT_EQ(p.textSizeOption(), c.option) << c.stored;
    }
}

TEST(ScreenDrawPreferencesTest, AValueBuiltInMemoryKeepsItsNumbersUntilDecoded) {
    ScreenDrawPreferences p;
    p.penWidth = 100;
    EXPECT_EQ(p.penWidth, 100);
    EXPECT_EQ(p.resolvedPenWidth(), 24);
    const Json j = toJson(p);
    EXPECT_EQ(j["penWidth"], 100.0) << "the writer writes the stored value";
    // The clamp to 24 happens on reading, so this round trip does not return an equal value.
    EXPECT_EQ(screenDrawPreferencesFromJson(j)->penWidth, 24);
}

TEST(ScreenDrawPreferencesTest, JsonForm) {
    ScreenDrawPreferences p;
    // The unset path and colour are left out, while the flag is written even when false.
    EXPECT_EQ(toJson(p).dump(),
              R"({"colorIndex":0,"penWidth":4.0,"textFontSize":20.0,"usesCustomColor":false})");

    p.colorIndex = 5;
    p.penWidth = 7;
    p.textFontSize = 28;
    p.screenshotDirectoryPath = QString::fromUtf8("/home/ana/Bilder/Zeichnungen ✎");
    p.customColor = AnnotationColor{0.25, 0.5, 0.75, 0.5};
    p.usesCustomColor = true;
    const Json j = toJson(p);
    EXPECT_EQ(j.dump(),
              R"({"colorIndex":5,"penWidth":7.0,"textFontSize":28.0,)"
              R"("screenshotDirectoryPath":"/home/ana/Bilder/Zeichnungen ✎",)"
              R"("customColor":{"red":0.25,"green":0.5,"blue":0.75,"alpha":0.5},"usesCustomColor":true})");
    // The values chosen above are already in range, so decoding has nothing to repair and the
    // result equals the original.
    EXPECT_EQ(screenDrawPreferencesFromJson(j), p);
}

TEST(ScreenDrawPreferencesTest, NonFiniteValuesStayVisibleToTheRecordWriter) {
    ScreenDrawPreferences p;
    // One channel that is not a number turns the whole colour into a bare NaN in place of the
    // object.
    p.customColor = AnnotationColor{std::numeric_limits<double>::quiet_NaN(), 0, 0, 1};
    const Json j = toJson(p);
    ASSERT_TRUE(j["customColor"].is_number_float());
    // Read from the value and not from dumped text, because the library writes NaN and infinity as
    // null. Decoding takes null as an absent key, so the bad number would pass unnoticed.
    EXPECT_TRUE(std::isnan(j["customColor"].get<double>()));

    p.customColor.reset();
    p.penWidth = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isinf(toJson(p)["penWidth"].get<double>()));
}

TEST(ScreenDrawPreferencesTest, EqualityComparesAllFieldsAndPathsCanonically) {
    ScreenDrawPreferences a;
    a.screenshotDirectoryPath = QString::fromUtf8("/home/zo\u00eb");
    ScreenDrawPreferences b = a;
    // The same name with its last letter as an e and a combining diaeresis.
    b.screenshotDirectoryPath = QString::fromUtf8("/home/zoe\u0308");
    EXPECT_EQ(a, b);
    b.screenshotDirectoryPath.reset();
    EXPECT_NE(a, b);
    // Copies a again before each change, so that one field at a time accounts for the difference.
    b = a;
    b.usesCustomColor = true;
    EXPECT_NE(a, b);
    b = a;
    // Counts as a difference although the flag is off and the resolved colour is the same for
    // both.
    b.customColor = AnnotationColor::Black;
    EXPECT_NE(a, b);
    b = a;
    b.textFontSize = 21;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace tolva
