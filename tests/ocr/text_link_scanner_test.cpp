/*
 * Feeds sample texts to TextLinkScanner::scan and compares the whole result, flattened to one
 * string, with the expected one. A wrong kind, boundary or target, or one match too many,
 * therefore fails the same comparison. An empty expected string demands that nothing is found.
 */
#include <gtest/gtest.h>

#include "ocr/case_names.h"
#include "ocr/text_link_scanner.h"

namespace tolva {
namespace {

struct LinkCase {
    const char* text;
    // What the scanner found, as "kind matched -> target", joined with " | ".
    const char* expected;
};

// Parts keep the order in which scan returns the matches. Joining an empty list gives an empty
// string, which is what the rows without a link expect.
std::string describe(const QString& text) {
    QStringList parts;
    for (const TextLinkMatch& m : TextLinkScanner::scan(text)) {
        const QString kind =
            m.kind == TextLinkMatch::Kind::web ? QStringLiteral("web") : QStringLiteral("email");
        // start and length count UTF-16 units of the QString, not bytes of the UTF-8 literal, so
        // the ü of bücher.de is one. FullyEncoded keeps the target in ASCII: ß becomes %C3%9F.
        parts << kind + u' ' + text.mid(m.start, m.length) + QStringLiteral(" -> ") +
                     m.url.toString(QUrl::FullyEncoded);
    }
    return parts.join(QStringLiteral(" | ")).toStdString();
}

class TextLinkScannerHardCases : public testing::TestWithParam<LinkCase> {};

TEST_P(TextLinkScannerHardCases, FindsExactlyTheLinkAndItsTarget) {
    EXPECT_EQ(describe(QString::fromUtf8(GetParam().text)), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextLinkScannerHardCases,
    testing::Values(
        LinkCase{"see https://example.com/docs.", "web https://example.com/docs -> https://example.com/docs"},
        LinkCase{"(https://example.com/a)", "web https://example.com/a -> https://example.com/a"},
        LinkCase{"wiki: https://en.wikipedia.org/wiki/Rust_(language), ok",
                 "web https://en.wikipedia.org/wiki/Rust_(language) -> "
                 "https://en.wikipedia.org/wiki/Rust_(language)"},
        LinkCase{"\"www.example.org\"!", "web www.example.org -> http://www.example.org"},
        LinkCase{"Visit example.com/pricing?plan=pro&x=1;",
                 "web example.com/pricing?plan=pro&x=1 -> http://example.com/pricing?plan=pro&x=1"},
        LinkCase{"https://bücher.de/straße",
                 "web https://bücher.de/straße -> https://xn--bcher-kva.de/stra%C3%9Fe"},
        LinkCase{"mail mailto:ann@example.com, or", "email mailto:ann@example.com -> mailto:ann@example.com"},
        LinkCase{"<bob.smith+tag@mail.example.co.uk>",
                 "email bob.smith+tag@mail.example.co.uk -> mailto:bob.smith+tag@mail.example.co.uk"},
        LinkCase{"two: a.com and https://b.org/x?y",
                 "web a.com -> http://a.com | web https://b.org/x?y -> https://b.org/x?y"},
        // Not links: file names, abbreviations, other schemes, a bare word.
        LinkCase{"open notes.txt e.g. now", ""},
        LinkCase{"ftp://files.example.com/a javascript:alert(1) file:///etc/passwd", ""},
        LinkCase{"user@localhost and @handle", ""}, LinkCase{"version 1.2.3", ""}),
    [](const testing::TestParamInfo<LinkCase>& info) { return test::caseName(info.index, info.param.text); });

}  // namespace
}  // namespace tolva
