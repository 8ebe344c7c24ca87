/*
 * Checks that RtfTextExtractor::plainText turns RTF bytes into visible text, gives an empty
 * optional for input it refuses, and stays bounded on malformed documents. A table pins exact
 * output for well-formed input. The last test moves from hand-made broken documents to generated
 * ones, where general rules stand in for exact text: a result exists, it is no longer than the
 * input, and its surrogates are paired.
 */
#include <random>

#include <gtest/gtest.h>

#include "support/rtf_text_extractor.h"

namespace tolva {
namespace {

TEST(RtfTextExtractorTest, ExtractsTheVisibleText) {
    const struct {
        const char* rtf;
        const char16_t* text;
    } cases[] = {
        {R"({\rtf1\ansi{\fonttbl\f0\fswiss Helvetica;}{\colortbl;\red255\green0\blue0;}\f0\b Bold\b0  plain\par next})",
         u"Bold plain\nnext"},
        {R"({\rtf1 tab\tab end\line two})", u"tab\tend\ntwo"},
        {R"({\rtf1 caf\'e9 \'93q\'94})", u"caf\u00e9 \u201cq\u201d"},
        {R"({\rtf1\uc1 \u8364?uro \u-3913?x})", u"\u20acuro \uf0b7x"},
        {R"({\rtf1\uc0 \u55357\u56832 !})", u"\U0001F600!"},
        {R"({\rtf1 a\{b\}c\\d})", u"a{b}c\\d"},
        {R"({\rtf1{\*\generator Writer;}{\*\unknowndest hidden}shown})", u"shown"},
        {R"({\rtf1{\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt link}}})", u"link"},
        {"{\\rtf1 line\r\nbreaks\\\nkept}", u"linebreaks\nkept"},
        {R"({\rtf1 {\pict\pngblip 89504e47}after})", u"after"},
    };
    for (const auto& c : cases) {
        const auto text = RtfTextExtractor::plainText(c.rtf);
        ASSERT_TRUE(text.has_value()) << c.rtf;
        EXPECT_EQ(*text, QString::fromUtf16(c.text)) << c.rtf;
    }
}

TEST(RtfTextExtractorTest, RefusesWhatIsNotRtf) {
    EXPECT_FALSE(RtfTextExtractor::plainText("<b>html</b>").has_value());
    EXPECT_FALSE(RtfTextExtractor::plainText("").has_value());
    // The payload alone fills the limit, so the header pushes the document past it.
    QByteArray tooLong = "{\\rtf1 ";
    tooLong.append(QByteArray(RtfTextExtractor::kMaxInputBytes, 'a'));
    EXPECT_FALSE(RtfTextExtractor::plainText(tooLong).has_value());
}

TEST(RtfTextExtractorTest, HostileInputNeitherCrashesNorGrows) {
    // Code that recursed once per group would need a million stack frames here.
    const QByteArray deep = "{\\rtf1 " + QByteArray(1'000'000, '{') + "x" + QByteArray(1'000'000, '}');
    EXPECT_EQ(RtfTextExtractor::plainText(deep), QStringLiteral("x"));

    const QByteArray unbalanced = "{\\rtf1 a}}}}}}b{{{{c\\'";
    EXPECT_EQ(RtfTextExtractor::plainText(unbalanced), QStringLiteral("abc"));

    const QByteArray hugeNumbers =
        "{\\rtf1 \\u99999999999999999999999 a\\u-99999999999999999 b{\\uc99999999999 \\u65 xyz}"
        "\\" + QByteArray(100000, 'q') + " end}";
    const auto text = RtfTextExtractor::plainText(hugeNumbers);
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->startsWith(QChar(0xFFFD)));
    EXPECT_TRUE(text->endsWith(QStringLiteral("end")));
    EXPECT_EQ(*text, QString::fromUtf16(u"\uFFFD\uFFFDAend"));

    // Random documents built from RTF's own pieces: every one is read
    // through, and the text is never longer than the input.
    static const char* const kPieces[] = {"{", "}", "\\", "\\*", "\\u", "\\u-", "\\uc", "\\'", "\\'f", "9", "99999",
                                          "-", " ", "a", "\\par", "\\fonttbl", "\\pict", "\xff", "\\\\", "\n"};
    // The fixed seed repeats the same sequence, so a reported round can be run again.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> piece(0, int(std::size(kPieces)) - 1);
    for (int round = 0; round < 2000; ++round) {
        QByteArray doc = "{\\rtf1";
        const int length = int(random() % 200);
        for (int k = 0; k < length; ++k) doc.append(kPieces[piece(random)]);
        const auto result = RtfTextExtractor::plainText(doc);
        ASSERT_TRUE(result.has_value());
        EXPECT_LE(result->size(), doc.size());
        for (qsizetype k = 0; k < result->size(); ++k) {
            const QChar ch = result->at(k);
            // Steps over both halves of a pair, so a surrogate reaching the assertion has no
            // partner.
            if (ch.isHighSurrogate() && k + 1 < result->size() && result->at(k + 1).isLowSurrogate()) {
                ++k;
                continue;
            }
            ASSERT_FALSE(ch.isSurrogate()) << "a lone surrogate in round " << round;
        }
    }
}

}  // namespace
}  // namespace tolva
