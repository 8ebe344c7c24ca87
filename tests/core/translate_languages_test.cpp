/*
 * Pins the list of translation languages: its order, which codes it accepts, what the languages
 * are called and which one is the default target. Names depend on Qt's default locale, which is
 * shared by the whole process, so the tests that read names switch it through LocaleScope and have
 * it put back after each pass of their loops.
 */
#include <gtest/gtest.h>
#include <QLocale>
#include <QSet>

#include "core/translate_languages.h"

namespace tolva {
namespace {

// Sets the user's current locale for one test.
class LocaleScope {
public:
    // By the time this body runs, saved_ already holds the earlier default.
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    // Runs on every way out of the scope, so a changed locale does not leak into later tests.
    ~LocaleScope() { QLocale::setDefault(saved_); }

private:
    // The initialiser runs before the constructor's body, so QLocale() still yields the old
    // default here. Filling it in after setDefault would save the new one.
    QLocale saved_ = QLocale();
};

TEST(TranslateLanguagesTest, OptionListsHaveTheFixedOrderAndSizes) {
    const auto& source = TranslateLanguages::sourceOptions();
    const auto& target = TranslateLanguages::targetOptions();
    // Sizes come first, because the fixed indexes and the loop below rely on them.
    ASSERT_EQ(source.size(), 69);
    ASSERT_EQ(target.size(), 68);
    EXPECT_EQ(source.first(), (TranslateLanguage{"auto", "Auto-detect"}));
    EXPECT_EQ(target.first().code, "en");
    EXPECT_EQ(target.last().code, "zu");
    EXPECT_EQ(target[9].code, "zh-CN");
    EXPECT_EQ(target[65].code, "fil");
    QSet<QString> seen;
    for (qsizetype i = 0; i < target.size(); ++i) {
        // The source list is the target list with "auto" put in front, hence the shift by one.
        EXPECT_EQ(source[i + 1], target[i]);
        EXPECT_EQ(target[i].code, TranslateLanguages::codes()[i]);
        EXPECT_FALSE(target[i].name.isEmpty()) << target[i].code.toStdString();
        seen.insert(target[i].code);
    }
    // A repeated code would collapse in the set and leave it short of 68.
    EXPECT_EQ(seen.size(), 68) << "codes are unique";
}

// Codes match exactly, with regard to case, region and spaces: "zh-CN" passes, while "zh", "zh-cn"
// and "en " do not. "auto" is supported but not concrete, as it names no language.
TEST(TranslateLanguagesTest, SupportedAndConcreteCodes) {
    struct Case {
        const char* code;
        bool supported;
        bool concrete;
    };
    const Case cases[] = {
        {"auto", true, false}, {"zh-CN", true, true},  {"zh-TW", true, true}, {"fil", true, true},
        {"no", true, true},    {"zh", false, false},   {"EN", false, false},  {"zh-cn", false, false},
        {"", false, false},    {"Auto", false, false}, {"en ", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TranslateLanguages::isSupported(c.code), c.supported) << c.code;
        EXPECT_EQ(TranslateLanguages::isConcrete(c.code), c.concrete) << c.code;
    }
}

// The name is looked up for the locale of the moment: "de" is "German" under en_US and "Deutsch"
// under de_DE within one run, so a name must not be cached across a locale change. "auto" keeps
// its English text under de_DE.
TEST(TranslateLanguagesTest, NamesFollowTheUsersLanguageWithFallbacks) {
    struct Case {
        const char* locale;
        const char* code;
        const char* name;
    };
    const Case cases[] = {
        {"en_US", "auto", "Auto-detect"},
        {"en_US", "de", "German"},
        {"en_US", "fil", "Filipino"},
        {"en_US", "he", "Hebrew"},
        {"en_US", "zh-CN", "Chinese (Simplified)"},
        {"en_US", "zh-TW", "Chinese (Traditional)"},
        {"C", "zh-TW", "Chinese (Traditional)"},
        {"de_DE", "de", "Deutsch"},
        {"de_DE", "fr", "Französisch"},
        {"de_DE", "auto", "Auto-detect"},
        {"ja_JP", "ja", "日本語"},
        {"C", "de", "German"},  // the POSIX locale is English
        {"en_US", "xx", "XX"},  // no name anywhere: the code in upper case
        {"en_US", "qq-ZZ", "QQ-ZZ"},
        {"en_US", "", ""},
    };
    for (const Case& c : cases) {
        LocaleScope scope{QLocale(QString::fromLatin1(c.locale))};
        EXPECT_EQ(TranslateLanguages::name(QString::fromUtf8(c.code)), QString::fromUtf8(c.name))
            << c.locale << " " << c.code;
    }
}

TEST(TranslateLanguagesTest, NoTwoLanguagesShareAName) {
    for (const char* locale : {"en_US", "C", "de_DE", "fr_FR", "ja_JP", "zh_CN"}) {
        LocaleScope scope{QLocale(QString::fromLatin1(locale))};
        // Starts empty for each locale, since names need to differ only within one locale.
        QStringList seen;
        for (const QString& code : TranslateLanguages::codes()) {
            const QString name = TranslateLanguages::name(code);
            EXPECT_FALSE(seen.contains(name)) << locale << ": " << name.toStdString() << " (" << code.toStdString() << ")";
            seen << name;
        }
    }
}

// Only the part before the first hyphen of the first entry is looked up, and empty parts are
// skipped, so "-ja--JP" gives "ja". "zh-CN" gives "en" although it is a listed code, because "zh"
// alone is not. A first entry that fails leads to "en", not to the second entry.
TEST(TranslateLanguagesTest, DefaultTargetIsThePrimarySubtagOfTheFirstPreferredLanguage) {
    struct Case {
        QStringList preferred;
        const char* target;
    };
    const Case cases[] = {
        {{"de-AT", "en"}, "de"}, {{"zh-Hans"}, "en"}, {{}, "en"},        {{"pt-BR"}, "pt"},
        {{"fil-PH"}, "fil"},     {{"he-IL"}, "he"},   {{"zh-CN"}, "en"}, {{"en-US", "de"}, "en"},
        {{"fr", "de"}, "fr"},    {{"-ja--JP"}, "ja"}, {{"---"}, "en"},   {{"C"}, "en"},
        {{"xx-YY", "de"}, "en"}, {{"NO"}, "en"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TranslateLanguages::defaultTargetLanguage(c.preferred), c.target)
            << c.preferred.join(',').toStdString();
    }
    // Without an argument the result is not fixed by the test, so it only has to be a concrete
    // code.
    EXPECT_TRUE(TranslateLanguages::isConcrete(TranslateLanguages::defaultTargetLanguage()));
}

}  // namespace
}  // namespace tolva
