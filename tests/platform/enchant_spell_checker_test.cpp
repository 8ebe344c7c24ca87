#include "platform/linux/enchant_spell_checker.h"

#include <gtest/gtest.h>

namespace tolva {
namespace {

// The real library with the English dictionary the scripts install.
TEST(EnchantSpellCheckerTest, ChecksSuggestsAndKeepsTheUsersWords) {
    std::unique_ptr<EnchantSpellChecker> checker = EnchantSpellChecker::forLocale(QLocale(QStringLiteral("en_US")));
    ASSERT_NE(checker, nullptr) << "Enchant 2 and hunspell-en-us are installed by scripts/packages.txt";
    EXPECT_EQ(checker->language(), QStringLiteral("en_US"));
    EXPECT_TRUE(checker->isCorrect(QStringLiteral("receive")));
    EXPECT_TRUE(checker->isCorrect(QStringLiteral("don't")));
    EXPECT_FALSE(checker->isCorrect(QStringLiteral("recieve")));
    EXPECT_TRUE(checker->suggestions(QStringLiteral("recieve"), 5).contains(QStringLiteral("receive")));
    EXPECT_LE(checker->suggestions(QStringLiteral("recieve"), 2).size(), 2);
    EXPECT_TRUE(checker->suggestions(QStringLiteral("recieve"), 0).isEmpty());

    // A word the user adds is right from then on, in a later run too (the
    // test's own configuration folder keeps it). A new word each time the
    // test runs in this process.
    static int runs = 0;
    const QString word = QStringLiteral("Tarnwickish") + QString(runs++, QLatin1Char('q'));
    EXPECT_FALSE(checker->isCorrect(word));
    checker->addToDictionary(word);
    EXPECT_TRUE(checker->isCorrect(word));
    checker.reset();
    EXPECT_TRUE(EnchantSpellChecker::forLocale(QLocale(QStringLiteral("en_US")))->isCorrect(word));
}

TEST(EnchantSpellCheckerTest, FallsBackFromTheRegionToTheLanguageAndFromCToEnglish) {
    const struct {
        QLocale locale;
        bool found;
    } cases[] = {
        {QLocale(QStringLiteral("en_NZ")), true},  // no such dictionary here: any English one
        {QLocale::c(), true},
        {QLocale(QLocale::Inuktitut, QLocale::Canada), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const auto checker = EnchantSpellChecker::forLocale(c.locale);
        EXPECT_EQ(checker != nullptr, c.found);
        if (checker) {
            EXPECT_TRUE(checker->language().startsWith(QStringLiteral("en")));
        }
    }
}

}  // namespace
}  // namespace tolva
