/*
 * Checks the JSON form of four small preference sections: what they write by default, what they
 * read, and what they refuse. A missing or null key takes its default, and a present value of the
 * right type is kept as it is, even outside the usual range. One value of the wrong type makes the
 * whole section unreadable instead of falling back to its default.
 */
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/clipboard_preferences.h"
#include "core/float_preferences.h"
#include "core/media_preferences.h"
#include "core/screenshot_preferences.h"

namespace tolva {
namespace {

using Json = nlohmann::ordered_json;

// T appears only in the return type, so each caller has to name the section. The text must be
// valid JSON, since parse throws on a syntax error before fromJson is reached.
template <typename T>
std::optional<T> read(const char* text) {
    return T::fromJson(Json::parse(text));
}

TEST(PreferenceSectionsTest, WriterOutputOfTheDefaults) {
    EXPECT_EQ(FloatPreferences().toJson().dump(),
              R"({"defaultOpacity":1.0,"clickThroughByDefault":false,"confirmBeforeDiscardingAnnotations":true,)"
              R"("openAtActualSize":true,"placeInTopRight":true})");
    // The unset lastURL is left out of the object, not written as null.
    EXPECT_EQ(MediaPreferences().toJson().dump(), R"({"opacity":0.9})");
    EXPECT_EQ(ClipboardPreferences().toJson().dump(), R"({"stripFormattingOnCopy":true})");
    EXPECT_EQ(ScreenshotPreferences().toJson().dump(), R"({"persistentThumbnailsEnabled":true})");
    MediaPreferences media;
    media.lastURL = QStringLiteral("https://example.org/watch?v=abc&t=1");
    // With a link set, its key comes before opacity, and the slashes, the question mark and the
    // ampersand are written without escapes.
    EXPECT_EQ(media.toJson().dump(), R"({"lastURL":"https://example.org/watch?v=abc&t=1","opacity":0.9})");
}

TEST(PreferenceSectionsTest, EmptyAndNullKeysGiveTheDefaults) {
    EXPECT_EQ(read<FloatPreferences>("{}"), FloatPreferences());
    EXPECT_EQ(read<FloatPreferences>(R"({"defaultOpacity":null,"placeInTopRight":null})"), FloatPreferences());
    EXPECT_EQ(read<MediaPreferences>(R"({"lastURL":null,"opacity":null})"), MediaPreferences());
    EXPECT_EQ(read<ClipboardPreferences>(R"({"stripFormattingOnCopy":null})"), ClipboardPreferences());
    EXPECT_EQ(read<ScreenshotPreferences>("{}"), ScreenshotPreferences());
}

TEST(PreferenceSectionsTest, PresentValuesAreReadAsGivenWithoutRange) {
    // The integer 7 is accepted for a floating-point field and is not clamped to 1, and the
    // unknown key does not make the section fail.
    const auto f = read<FloatPreferences>(
        R"({"defaultOpacity":7,"clickThroughByDefault":true,"confirmBeforeDiscardingAnnotations":false,)"
        R"("openAtActualSize":false,"placeInTopRight":false,"extra":"ignored"})");
    ASSERT_TRUE(f);
    // The braces fill the fields by position, so a change in their order of declaration changes
    // what this line compares.
    EXPECT_EQ(*f, (FloatPreferences{7.0, true, false, false, false}));
    const auto m = read<MediaPreferences>(R"({"lastURL":"x","opacity":-0.5})");
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, (MediaPreferences{QStringLiteral("x"), -0.5}));
    EXPECT_EQ(read<ClipboardPreferences>(R"({"stripFormattingOnCopy":false})")->stripFormattingOnCopy, false);
    EXPECT_EQ(read<ScreenshotPreferences>(R"({"persistentThumbnailsEnabled":false})")->persistentThumbnailsEnabled,
              false);
}

TEST(PreferenceSectionsTest, WrongTypesFailTheSection) {
    // The lambdas reduce each section's optional to a bool, so that sections of different types
    // fit in one table. Numbers and booleans do not stand in for each other: 0 is no false, and
    // true is no opacity.
    const struct {
        std::function<bool(const Json&)> readable;
        const char* json;
    } cases[] = {
        {[](const Json& j) { return FloatPreferences::fromJson(j).has_value(); }, R"({"defaultOpacity":"1"})"},
        {[](const Json& j) { return FloatPreferences::fromJson(j).has_value(); }, R"({"openAtActualSize":0})"},
        {[](const Json& j) { return FloatPreferences::fromJson(j).has_value(); }, R"([true])"},
        {[](const Json& j) { return MediaPreferences::fromJson(j).has_value(); }, R"({"lastURL":42})"},
        {[](const Json& j) { return MediaPreferences::fromJson(j).has_value(); }, R"({"opacity":true})"},
        {[](const Json& j) { return ClipboardPreferences::fromJson(j).has_value(); }, R"({"stripFormattingOnCopy":1})"},
        {[](const Json& j) { return ClipboardPreferences::fromJson(j).has_value(); }, R"(7)"},
        {[](const Json& j) { return ScreenshotPreferences::fromJson(j).has_value(); },
         R"({"persistentThumbnailsEnabled":"no"})"},
    };
    for (const auto& c : cases) EXPECT_FALSE(c.readable(Json::parse(c.json))) << c.json;
}

TEST(PreferenceSectionsTest, LastLinkComparesByCanonicalEquivalence) {
    MediaPreferences a, b;
    a.lastURL = QStringLiteral("https://example.org/caf\u00e9");
    b.lastURL = QStringLiteral("https://example.org/cafe\u0301");
    EXPECT_EQ(a, b);
    // An unset link differs from a set one, and two unset links are equal again below.
    b.lastURL.reset();
    EXPECT_NE(a, b);
    a.lastURL.reset();
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace tolva
