/*
 * These tests pin what OcrActionSet derives from recognised text, barcode payloads and a region
 * code: lists of links, addresses and numbers, rewritten Markdown, a table and a search query. A
 * set is built in one constructor call and then only read, so the tests share no state and need no
 * order. tableFrom and percentEncoded are static and are tested without a set. The two
 * parameterised suites run one test per table row and take the test's name from the row's text.
 */
#include <gtest/gtest.h>

#include "ocr/case_names.h"
#include "ocr/ocr_action_set.h"

namespace tolva {
namespace {

// FullyEncoded keeps percent escapes in the compared text. The default form of QUrl::toString
// decodes some of them and could hide a difference.
QStringList urls(const QList<QUrl>& links) {
    QStringList out;
    for (const QUrl& u : links) out << u.toString(QUrl::FullyEncoded);
    return out;
}

// The scheme appears only in the Markdown target, while the list and the link's label keep the
// bare address. A mail address must also stay out of links(), which holds web links.
TEST(OcrActionSet, EmailIsListedWithoutSchemeAndWrittenAsMarkdownLink) {
    const OcrActionSet set(QStringLiteral("Write to ann@example.com today"), {}, QStringLiteral("US"));
    EXPECT_EQ(set.emails(), QStringList{QStringLiteral("ann@example.com")});
    EXPECT_EQ(set.markdown(), QStringLiteral("Write to [ann@example.com](mailto:ann@example.com) today"));
    EXPECT_TRUE(set.links().isEmpty());
}

TEST(OcrActionSet, TwoLinksInOneLineAreBothRewrittenAndTheRestIsUnchanged) {
    const OcrActionSet set(QStringLiteral("A https://a.example.com/x, then www.b.org."), {},
                           QStringLiteral("US"));
    EXPECT_EQ(set.markdown(), QStringLiteral("A [https://a.example.com/x](https://a.example.com/x), then "
                                             "[www.b.org](http://www.b.org)."));
    EXPECT_EQ(urls(set.links()),
              (QStringList{QStringLiteral("https://a.example.com/x"), QStringLiteral("http://www.b.org")}));
}

// The national number is read with the region US, while +44 carries its own country code. The
// repeat on the second line adds no entry. The expected order follows the first characters: '(' is
// 0x28 and '+' is 0x2B.
TEST(OcrActionSet, PhoneNumbersAreFoundOnceAndSorted) {
    const OcrActionSet set(QStringLiteral("Call (650) 253-0000 or +44 20 7031 3000.\nAgain: (650) 253-0000"),
                           {}, QStringLiteral("US"));
    EXPECT_EQ(set.phones(),
              (QStringList{QStringLiteral("(650) 253-0000"), QStringLiteral("+44 20 7031 3000")}));
    // Telephone numbers are not rewritten.
    EXPECT_FALSE(set.markdown().contains(u'['));
}

// The path ends in the digits of (650) 253-0000, which the test above accepts as a number, so only
// their place inside a link rules them out.
TEST(OcrActionSet, DigitsInsideALinkAreNoPhoneNumber) {
    const OcrActionSet set(QStringLiteral("https://example.com/orders/6502530000"), {}, QStringLiteral("US"));
    EXPECT_TRUE(set.phones().isEmpty());
}

// One shape is street, city, state and ZIP code and may span a line break; the other is street and
// number, then postcode and city. The output order is fixed, so "10115 Berlin" becomes "Berlin,
// 10115". A number after plain words, as in "station at 5", makes no address.
TEST(OcrActionSet, AddressesFromTheTwoKnownShapes) {
    const OcrActionSet set(QStringLiteral("Visit us at 1600 Amphitheatre Parkway\nMountain View, CA 94043\n"
                                          "or Hauptstraße 5, 10115 Berlin"),
                           {}, QStringLiteral("US"));
    EXPECT_EQ(set.addresses(),
              (QStringList{QStringLiteral("1600 Amphitheatre Parkway, Mountain View, CA, 94043"),
                           QStringLiteral("Hauptstraße 5, Berlin, 10115")}));
    EXPECT_TRUE(OcrActionSet(QStringLiteral("Meet at the station at 5"), {}, QStringLiteral("US"))
                    .addresses()
                    .isEmpty());
}

// Each expectation is a whole list joined with commas, so an unwanted extra entry fails the row as
// surely as a missing one.
struct BarcodeCase {
    const char* payload;
    const char* link;
    const char* email;
    const char* phone;
};

class OcrActionSetBarcodes : public testing::TestWithParam<BarcodeCase> {};

// The text is empty, so each entry must come from the payload. barcodes() returns the payload
// unchanged even when it fits no other list.
TEST_P(OcrActionSetBarcodes, PayloadLandsInItsList) {
    const BarcodeCase c = GetParam();
    const OcrActionSet set(QString(), {QString::fromUtf8(c.payload)}, QStringLiteral("US"));
    EXPECT_EQ(urls(set.links()).join(u','), QString::fromUtf8(c.link));
    EXPECT_EQ(set.emails().join(u','), QString::fromUtf8(c.email));
    EXPECT_EQ(set.phones().join(u','), QString::fromUtf8(c.phone));
    EXPECT_EQ(set.barcodes(), QStringList{QString::fromUtf8(c.payload)});
}

INSTANTIATE_TEST_SUITE_P(Table, OcrActionSetBarcodes,
                         testing::Values(BarcodeCase{"HTTPS://Example.com/a", "https://example.com/a", "",
                                                     ""},
                                         BarcodeCase{"http://example.com", "http://example.com", "", ""},
                                         BarcodeCase{"ftp://example.com/file", "", "", ""},
                                         BarcodeCase{"just some words", "", "", ""},
                                         BarcodeCase{"mailto:ann@example.com", "", "ann@example.com", ""},
                                         BarcodeCase{"MAILTO:ann@example.com", "", "ann@example.com", ""},
                                         // Only the address: no subject, body or attachment from a code.
                                         BarcodeCase{"mailto:ann@example.com?subject=Hi&attach=/etc/passwd",
                                                     "", "ann@example.com", ""},
                                         // Found by fuzzing: a mailto link without an address.
                                         BarcodeCase{"mailto:\xb1w", "", "", ""},
                                         BarcodeCase{"mailto:?to=ann@example.com", "", "", ""},
                                         BarcodeCase{"tel:+15551234567", "", "", "+15551234567"},
                                         BarcodeCase{"javascript:alert(1)", "", "", ""}),
                         [](const testing::TestParamInfo<BarcodeCase>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique in the suite. The row at index 4 becomes
                             // "4_mailto_ann_example_com"; the leading index keeps rows apart
                             // whose text is cut to the same start.
                             return test::caseName(info.index, info.param.payload);
                         });

// The first occurrence keeps its place: the text gives a, the codes give b and then a again, so
// the result is a, b.
TEST(OcrActionSet, TextLinksComeBeforeBarcodeLinksAndRepeatsAreDropped) {
    const OcrActionSet set(QStringLiteral("https://a.example.com"),
                           {QStringLiteral("https://b.example.com"), QStringLiteral("https://a.example.com")},
                           QStringLiteral("US"));
    EXPECT_EQ(urls(set.links()), (QStringList{QStringLiteral("https://a.example.com"),
                                              QStringLiteral("https://b.example.com")}));
}

struct TableCase {
    const char* text;
    const char* table;  // nullptr: no table
};

class OcrActionSetTables : public testing::TestWithParam<TableCase> {};

TEST_P(OcrActionSetTables, TableOrNone) {
    const auto table = OcrActionSet::tableFrom(QString::fromUtf8(GetParam().text));
    if (!GetParam().table) {
        EXPECT_FALSE(table.has_value()) << table.value_or(QString()).toStdString();
    } else {
        // Reading an empty optional is undefined, so this check must end the test before the next
        // line.
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(table->toStdString(), GetParam().table);
    }
}

// A tab or a run of two or more spaces parts cells, and a single tab-separated line is no table.
// Short rows are padded to the widest: in "a\t\tb\nc  d" the first row has three cells, one empty,
// so the second becomes "c\td\t". Outer spaces are dropped, and empty lines after the first row
// stay as rows of empty cells.
INSTANTIATE_TEST_SUITE_P(
    Table, OcrActionSetTables,
    testing::Values(TableCase{"Name  Age\nAnn  31", "Name\tAge\nAnn\t31"}, TableCase{"one\ttwo", nullptr},
                    TableCase{"one\ttwo\nthree", "one\ttwo\nthree\t"},
                    TableCase{"a\t\tb\nc  d", "a\t\tb\nc\td\t"}, TableCase{"a    b\nc", "a\tb\nc\t"},
                    TableCase{"plain line\nanother line", nullptr}, TableCase{" x  y \n\n", "x\ty\n\t\n\t"},
                    TableCase{"a  b\r\nc  d", nullptr}),
    [](const testing::TestParamInfo<TableCase>& info) {
        return test::caseName(info.index, info.param.text);
    });

// The fields are QStrings because some rows are built by repetition.
struct QueryCase {
    QString text;
    QString query;
};

TEST(OcrActionSet, SearchQuery) {
    const QString longLine = QString(150, u'x');
    const QString emoji = QStringLiteral("\U0001F44D\U0001F3FD");  // one character of two code points each
    const QString accented = QStringLiteral("e\u0301");              // a letter and its combining mark
    // The query is the first line with visible text, trimmed and cut at 100 characters as a reader
    // counts them. One emoji here is four UTF-16 units, so 100 of them are 400 units; a cut at 100
    // units would keep only 25. U+2028 ends a line just as a newline does.
    const std::vector<QueryCase> cases = {
        {QString(), QString()},
        {longLine + QStringLiteral("\nnext"), QString(100, u'x')},
        {QStringLiteral("   \n  second line  "), QStringLiteral("second line")},
        {QStringLiteral("\r\n\u2028first"), QStringLiteral("first")},
        {emoji.repeated(120), emoji.repeated(100)},
        {accented.repeated(120), accented.repeated(100)},
        {QStringLiteral("  \t "), QString()},
    };
    for (const QueryCase& c : cases)
        EXPECT_EQ(OcrActionSet(c.text, {}, QStringLiteral("US")).searchQuery(), c.query)
            << c.text.toStdString();
}

// A raw '&' would start another parameter, '#' would end the query, and '+' is often read as a
// space. Other characters are escaped byte by byte in UTF-8, so ß gives %C3%9F.
TEST(OcrActionSet, PercentEncodingLeavesNoQuerySeparatorOpen) {
    EXPECT_EQ(OcrActionSet::percentEncoded(QStringLiteral("a&b=c+d e/f?g#h")),
              QStringLiteral("a%26b%3Dc%2Bd%20e%2Ff%3Fg%23h"));
    EXPECT_EQ(OcrActionSet::percentEncoded(QStringLiteral("Straße")), QStringLiteral("Stra%C3%9Fe"));
}

}  // namespace
}  // namespace tolva
