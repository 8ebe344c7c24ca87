/*
 * Checks the reader that takes the translated text and the detected language out of a reply made
 * of nested arrays. A table fixes the rules by hand, then random and damaged replies are read both
 * by the parser and by a plain walk over a parsed tree, and the two must agree. A last test feeds
 * it very deep and very large input. Anything that is not one complete JSON document of the
 * expected shape, or that has no visible text, must give an empty optional.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/google_translate_parser.h"

namespace tolva {
namespace {

// Carries the length along, so a body with zero bytes in it, which mutation can produce, reaches
// the parser whole.
std::optional<TranslationResult> parse(const std::string& body) {
    return GoogleTranslateParser::parse(QByteArray::fromStdString(body));
}

// The text is the first string of each segment in element 0, joined and then trimmed. Blank text
// gives nothing even when a language is present. In the row yielding "af", just the segments
// starting with "a" and "f" count: the others are not arrays, are empty, or start with something
// other than a string. Trailing characters or a missing bracket refuse the reply although its text
// has already gone by, so the parser has to check through to the end.
TEST(GoogleTranslateParserTest, ReplyShapes) {
    struct Case {
        const char* body;
        std::optional<TranslationResult> expected;
    };
    const Case cases[] = {
        {R"([[["Hallo Welt","Hello world",null,null,1]],null,"en"])", TranslationResult{"Hallo Welt", "en"}},
        {R"([[["Hallo ","Hello ",null,null,1],["Welt","world",null,null,1]],null,"en"])",
         TranslationResult{"Hallo Welt", "en"}},
        {"[[[\"  Bonjour\\n\",\"Hello\",null]]]", TranslationResult{"Bonjour", std::nullopt}},
        {R"([[["Hola","Hi"]],null,5])", TranslationResult{"Hola", std::nullopt}},
        {R"([[null,["Ciao","Hello"],[7]]])", TranslationResult{"Ciao", std::nullopt}},
        // Segments of other shapes are skipped; only a segment's first element counts.
        {R"([[["a"],7,"b",{"0":"c"},[],[null,"d"],[["e"]],["f",["g"]]],null,"de",{"x":1}])",
         TranslationResult{"af", "de"}},
        // The detected language is the third element only, and only as a string.
        {R"([[["x"]],"fr"])", TranslationResult{"x", std::nullopt}},
        {R"([[["x"]],null,null,"fr"])", TranslationResult{"x", std::nullopt}},
        {R"([[["x"]],null,["fr"]])", TranslationResult{"x", std::nullopt}},
        {R"([[["x"]],null,""])", TranslationResult{"x", ""}},
        // Unicode white space and line breaks are trimmed; inner spacing is kept.
        {"[[[\"\\u3000\\u00a0 a \\t b\\u2028\\r\\n\"]]]", TranslationResult{"a \t b", std::nullopt}},
        {"\xEF\xBB\xBF[[[\"bom\"]]]", TranslationResult{"bom", std::nullopt}},
        {R"([[["\u00e9t\u00e9 \ud83d\ude00"]]])",
         TranslationResult{QString::fromUtf8("été 😀"), std::nullopt}},
        // Nothing.
        {R"([[[" "," "]],null,"en"])", std::nullopt},
        {R"([[]])", std::nullopt},
        {R"([])", std::nullopt},
        {R"({"a":1})", std::nullopt},
        {R"("text")", std::nullopt},
        {R"(not json)", std::nullopt},
        {"", std::nullopt},
        {R"([[["x"]]] trailing)", std::nullopt},
        {R"([[["x"]])", std::nullopt},
        {R"([null,[["x"]]])", std::nullopt},
        {R"(["x",[["x"]]])", std::nullopt},
        {R"([{"0":[["x"]]}])", std::nullopt},
        {R"([[[1,"x"]],null,"en"])", std::nullopt},
        {R"([[[null]],null,"en"])", std::nullopt},
        {"[[[\"\xFF\xFE\"]]]", std::nullopt},  // not UTF-8
        {"[[[\"a\xC3\"]]]", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.body), c.expected) << c.body;
}

// The same rules read off a parsed tree: the oracle the streaming reader is
// compared with on generated input.
std::optional<TranslationResult> readTree(const std::string& body) {
    // With exceptions off, a syntax error comes back as a discarded value, which fits a loop where
    // much of the input is broken on purpose.
    const nlohmann::json tree = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    // The order matters: the tree must be a non-empty array before its first element may be looked
    // at.
    if (tree.is_discarded() || !tree.is_array() || tree.empty() || !tree[0].is_array()) return std::nullopt;
    std::string text;
    for (const auto& segment : tree[0]) {
        if (segment.is_array() && !segment.empty() && segment[0].is_string())
            text += segment[0].get<std::string>();
    }
    // Trims after joining, so a space at the end of one segment still separates it from the next,
    // as in "Hallo " followed by "Welt".
    const QString trimmed = QString::fromStdString(text).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    TranslationResult result{trimmed, std::nullopt};
    // The size test guards the index, because reading past the end of a constant array is
    // undefined. A language that is not a string leaves the field empty but keeps the text.
    if (tree.size() >= 3 && tree[2].is_string())
        result.detectedSourceLanguage = QString::fromStdString(tree[2]);
    return result;
}

// Makes JSON-like text and damages it. Every choice draws from the one engine, so the bodies
// follow from the seed and the order of calls; adding a draw anywhere changes all later ones.
class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    // Uniform over 0 to n - 1. n must be at least 1, or the range would be inverted.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // A random JSON value leaning towards the reply's shape: arrays of arrays
    // of strings, with everything else mixed in.
    std::string value(int depth) {
        // Beyond depth 5 the picks are limited to 0 to 3, which are null, integers and strings.
        // That ends the recursion, since objects and arrays need 5 or more.
        const int pick = depth > 5 ? below(4) : below(8);
        switch (pick) {
            case 0:
                return "null";
            case 1:
                return std::to_string(below(2000) - 1000);
            case 2:
            case 3:
                return stringLiteral();
            case 4:
                return below(2) ? "true" : "1.5e3";
            case 5: {
                std::string s = "{";
                const int n = below(3);
                for (int i = 0; i < n; ++i) s += (i ? "," : "") + stringLiteral() + ":" + value(depth + 1);
                return s + "}";
            }
            default: {
                std::string s = "[";
                const int n = below(5);
                for (int i = 0; i < n; ++i) s += (i ? "," : "") + value(depth + 1);
                return s + "]";
            }
        }
    }

    // A reply-like array: segments, mostly arrays led by a string, then a
    // few more elements.
    std::string reply() {
        std::string s = "[[";
        const int n = below(5);
        for (int i = 0; i < n; ++i) {
            s += i ? "," : "";
            // Three segments in four start with a string, so most add text. Nested values begin at
            // depth 2 or 3 instead of 0, which leaves fewer levels to grow.
            s += below(4) ? "[" + stringLiteral() + (below(2) ? "," + value(3) : "") + "]" : value(2);
        }
        s += "]";
        const int more = below(4);
        // The second pass, k = 1, writes the element at index 2, where the language is looked for;
        // the direct string literal makes a detected language turn up often enough.
        for (int k = 0; k < more; ++k) s += "," + (below(3) ? value(1) : stringLiteral());
        return s + "]";
    }

    // The pieces are JSON source, so most escapes carry a doubled backslash and are left for the
    // parser to decode. The surrogate pair is one piece, which keeps its halves together until a
    // mutation splits them.
    std::string stringLiteral() {
        static const char* pieces[] = {
            "a",    "Hallo",          " ",     "\\n",     "\\t", "\\u00a0", "\\u3000", "\u00e9", "\\\"",
            "\\\\", "\\ud83d\\ude00", "zh-CN", "\\u0000", "x y"};
        std::string s = "\"";
        const int n = below(4);
        for (int i = 0; i < n; ++i) s += pieces[below(std::size(pieces))];
        return s + "\"";
    }

    // Applies one to four edits to its own copy: insert a token, erase up to four bytes, overwrite
    // one byte, cut off the tail, or repeat up to eight bytes in place.
    std::string mutate(std::string s) {
        static const char* tokens[] = {"[",  "]",    "{",    "}",  "\"", ",",      ":",  "null", "1", " ",
                                       "\\", "\xC3", "\xFF", "[[", "]]", "\"en\"", "\n", "\\u",  "-", "e"};
        const int edits = 1 + below(4);
        for (int e = 0; e < edits; ++e) {
            // May equal the length, which is a valid place to insert but not to overwrite or copy
            // from, hence the bounds tests in the cases below.
            const std::size_t at = s.empty() ? 0 : std::size_t(below(int(s.size()) + 1));
            switch (below(5)) {
                case 0:
                    s.insert(at, tokens[below(std::size(tokens))]);
                    break;
                case 1:
                    // Moves a position at the end back to the last byte, so that the edit does
                    // remove something.
                    if (!s.empty()) s.erase(std::min(at, s.size() - 1), 1 + below(4));
                    break;
                case 2:
                    // Takes any byte value, including zero and bytes that break the UTF-8
                    // encoding.
                    if (at < s.size()) s[at] = char(below(256));
                    break;
                case 3:
                    s.resize(at);
                    break;
                default:
                    if (at < s.size()) s.insert(at, s.substr(at, 1 + below(8)));
            }
        }
        return s;
    }

private:
    std::mt19937 rng_;
};

// States what must hold for every result without relying on the tree reading, so a mistake common
// to both readers can still be noticed.
void expectWellFormed(const std::optional<TranslationResult>& result) {
    if (!result) return;
    EXPECT_FALSE(result->text.isEmpty());
    EXPECT_EQ(result->text, result->text.trimmed());
}

TEST(GoogleTranslateParserTest, GeneratedAndMutatedRepliesAgreeWithTheTreeReading) {
    Generator gen(20251216);
    const std::string seeds[] = {
        R"([[["Hallo ","Hello ",null,null,1],["Welt","world",null,null,1]],null,"en"])",
        R"([[null,["Ciao","Hello"],[7]]])",
        R"([[["Hola","Hi"]],null,5,[["x"]],{"a":[1,2]}])",
        R"([[["a",["b"]],[["c"]],["d"]],null,"ja",null,[]])",
    };
    int withText = 0;
    // Even rounds damage one of the four seeds. Odd rounds generate a body, and one in three of
    // those, where i % 6 is 1, is damaged as well.
    for (int i = 0; i < 40000; ++i) {
        std::string body;
        if (i % 2 == 0) {
            body = gen.mutate(seeds[gen.below(std::size(seeds))]);
        } else {
            body = gen.below(2) ? gen.reply() : gen.value(0);
            if (i % 6 == 1) body = gen.mutate(body);
        }
        const auto result = parse(body);
        expectWellFormed(result);
        // Stops at the first disagreement and prints its body, rather than reporting thousands of
        // related failures.
        ASSERT_EQ(result, readTree(body)) << body;
        withText += result.has_value();
    }
    // The corpus reaches the successful path often, not only the failures.
    EXPECT_GT(withText, 4000);
}

TEST(GoogleTranslateParserTest, HostileSizesAndNesting) {
    // A million levels would exhaust the call stack of a reader that recursed once per bracket.
    const std::size_t deep = 1'000'000;
    // Unclosed and closed nesting far beyond any stack.
    EXPECT_EQ(parse(std::string(deep, '[')), std::nullopt);
    EXPECT_EQ(parse(std::string(deep, '[') + std::string(deep, ']')), std::nullopt);
    EXPECT_EQ(parse(std::string(deep, '{')), std::nullopt);
    // Deep nesting inside a segment is skipped and the rest still read.
    const std::string nested = std::string(deep, '[') + std::string(deep, ']');
    // The nested block appears twice: inside a segment after its string, and as a segment whose
    // first element is an array. Neither adds text, so "a" and "b" join up and the language is
    // still found behind them.
    EXPECT_EQ(parse(R"([[["a",)" + nested + R"(],)" + nested + R"(,["b"]],null,"en"])"),
              (TranslationResult{"ab", "en"}));
    // A huge segment and a huge number of segments.
    const std::string big(4 * 1024 * 1024, 'x');
    const auto huge = parse(R"([[[")" + big + R"("]],null,"en"])");
    ASSERT_TRUE(huge.has_value());
    // The filler is plain ASCII, so the count of UTF-16 units equals the count of bytes.
    EXPECT_EQ(huge->text.size(), qsizetype(big.size()));
    std::string many = "[[";
    for (int i = 0; i < 200000; ++i) many += i ? R"(,["y"])" : R"(["y"])";
    many += "]]";
    const auto manyResult = parse(many);
    ASSERT_TRUE(manyResult.has_value());
    EXPECT_EQ(manyResult->text.size(), 200000);
    // A huge string that never ends.
    EXPECT_EQ(parse(R"([[[")" + big), std::nullopt);
}

}  // namespace
}  // namespace tolva
