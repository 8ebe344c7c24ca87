/*
 * Checks how the translation preferences treat language codes that are not supported. A value
 * built directly keeps what it was given and replaces a bad code only when asked for the resolved
 * one, whereas reading JSON replaces bad codes at once and fails as a whole on a wrong type.
 * Equality and the round trip through JSON are tested last.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/translate_preferences.h"

namespace tolva {
namespace {

using Json = nlohmann::ordered_json;

TEST(TranslatePreferencesTest, DefaultsAndDirectValuesAreKeptUnchanged) {
    const TranslatePreferences defaults;
    EXPECT_EQ(defaults.sourceLanguage, "auto");
    EXPECT_EQ(defaults.targetLanguage, TranslateLanguages::defaultTargetLanguage());
    EXPECT_FALSE(defaults.hasAcceptedNetworkTranslation);

    // "zz" is no supported code and "auto" is no valid target, yet both are stored as they are.
    // The fallback happens in the resolved getters.
    const TranslatePreferences direct{"zz", "auto", true};
    EXPECT_EQ(direct.sourceLanguage, "zz");
    EXPECT_EQ(direct.targetLanguage, "auto");
    EXPECT_EQ(direct.resolvedSourceLanguage(), "auto");
    EXPECT_EQ(direct.resolvedTargetLanguage(), TranslateLanguages::defaultTargetLanguage());
    // Compares text, so the order of the keys counts, and it shows that the raw codes are written,
    // not the resolved ones.
    EXPECT_EQ(toJson(direct).dump(),
              R"({"sourceLanguage":"zz","targetLanguage":"auto","hasAcceptedNetworkTranslation":true})");
}

// An unusable source becomes "auto" and an unusable target becomes the default target. "auto" is
// fine as a source but not as a target, so "de" with "auto" resolves to "de" and the default.
TEST(TranslatePreferencesTest, ResolvedCodes) {
    struct Case {
        const char* source;
        const char* target;
        const char* resolvedSource;
        const char* resolvedTarget;  // nullptr: the default target
    };
    const Case cases[] = {
        {"auto", "fil", "auto", "fil"}, {"ja", "zh-TW", "ja", "zh-TW"}, {"zh", "zh", "auto", nullptr},
        {"", "", "auto", nullptr},      {"EN", "EN", "auto", nullptr},  {"de", "auto", "de", nullptr},
    };
    for (const Case& c : cases) {
        const TranslatePreferences p{c.source, c.target, false};
        EXPECT_EQ(p.resolvedSourceLanguage(), c.resolvedSource) << c.source;
        // The default target is asked for at run time, as it need not be the same on every
        // machine.
        EXPECT_EQ(p.resolvedTargetLanguage(),
                  c.resolvedTarget ? QString(c.resolvedTarget) : TranslateLanguages::defaultTargetLanguage())
            << c.target;
    }
}

// Separates a bad value from a bad type. A missing key, null or an unknown code gives the default
// for that field, and an unknown key is ignored. A number or an array for a code, a flag that is
// not a boolean (1 and "true" included), or a root that is not an object fails the whole read.
TEST(TranslatePreferencesTest, ReadingNormalisesCodesAndFailsOnWrongTypes) {
    const QString defaultTarget = TranslateLanguages::defaultTargetLanguage();
    struct Case {
        const char* json;
        bool ok;
        const char* source;
        const char* target;  // nullptr: the default target
        bool accepted;
    };
    const Case cases[] = {
        {R"({})", true, "auto", nullptr, false},
        {R"({"sourceLanguage":"xx","targetLanguage":"auto"})", true, "auto", nullptr, false},
        {R"({"sourceLanguage":"ja","targetLanguage":"fil","hasAcceptedNetworkTranslation":true})", true, "ja",
         "fil", true},
        {R"({"sourceLanguage":null,"targetLanguage":null,"hasAcceptedNetworkTranslation":null})", true,
         "auto", nullptr, false},
        {R"({"sourceLanguage":"auto","targetLanguage":"zh-CN","other":[1,2]})", true, "auto", "zh-CN", false},
        {R"({"sourceLanguage":"zh-cn","targetLanguage":"EN"})", true, "auto", nullptr, false},
        {R"({"targetLanguage":7})", false, nullptr, nullptr, false},
        {R"({"sourceLanguage":["en"]})", false, nullptr, nullptr, false},
        {R"({"hasAcceptedNetworkTranslation":"true"})", false, nullptr, nullptr, false},
        {R"({"hasAcceptedNetworkTranslation":1})", false, nullptr, nullptr, false},
        {R"([])", false, nullptr, nullptr, false},
        {R"("auto")", false, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        // The texts are all valid JSON, so a failure here comes from the reading and not from the
        // parser.
        const auto read = translatePreferencesFromJson(Json::parse(c.json));
        ASSERT_EQ(read.has_value(), c.ok) << c.json;
        // A failed read holds no preferences to compare.
        if (!c.ok) continue;
        EXPECT_EQ(read->sourceLanguage, c.source) << c.json;
        EXPECT_EQ(read->targetLanguage, c.target ? QString(c.target) : defaultTarget) << c.json;
        EXPECT_EQ(read->hasAcceptedNetworkTranslation, c.accepted) << c.json;
    }
}

// The codes must be supported for the round trip to hold: "zz" would be written as it is and come
// back as "auto".
TEST(TranslatePreferencesTest, JsonRoundTripAndCanonicalEquality) {
    const TranslatePreferences p{"ko", "uk", true};
    // A failed read compares unequal to p, so this line also checks that the read succeeded.
    EXPECT_EQ(translatePreferencesFromJson(toJson(p)), p);
    // This pair differs only in the flag and the next only in the target, so each field has to
    // count by itself.
    EXPECT_NE((TranslatePreferences{"ko", "uk", false}), p);
    EXPECT_NE((TranslatePreferences{"ko", "ru", true}), p);
    // "é" composed and decomposed are the same text.
    EXPECT_EQ((TranslatePreferences{QString::fromUtf8("\u00e9"), "en", false}),
              (TranslatePreferences{QString::fromUtf8("e\u0301"), "en", false}));
}

}  // namespace
}  // namespace tolva
