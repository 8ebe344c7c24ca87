/*
 * Each menu test builds an OcrActionSet from text and barcodes, passes it to menuFor with a
 * predicate that says whether a handler exists, and compares the titles in order. Entries that
 * copy carry their text, and entries that open something carry a URL, so both are checked beside
 * the titles. The last test calls searchUrl directly, without a menu.
 */
#include <gtest/gtest.h>

#include "ocr/ocr_action_set.h"
#include "ocr/ocr_preview_action.h"

namespace tolva {
namespace {

// A separator is told by its kind, not its title; writing it as "--" lets one list comparison pin
// its place too.
QStringList titles(const std::vector<OcrPreviewAction>& items) {
    QStringList out;
    for (const OcrPreviewAction& i : items)
        out << (i.kind == OcrPreviewAction::Kind::separator ? QStringLiteral("--") : i.title);
    return out;
}

// Answering true for every string keeps the result independent of the programs installed on the
// machine.
const auto kAllHandlers = [](const QString&) { return true; };

// The Open title shows only the host, while Copy Link carries the full address with its path.
TEST(OcrPreviewAction, MenuOrderForLinksMailPhoneAddressAndBarcode) {
    const OcrActionSet set(
        QStringLiteral("See https://a.example.com/x and b.org\nann@example.com (650) 253-0000\n"
                       "1 Main Street, Springfield, IL 62701"),
        {QStringLiteral("payload")}, QStringLiteral("US"));
    const std::vector<OcrPreviewAction> menu = OcrPreviewAction::menuFor(set, kAllHandlers);
    EXPECT_EQ(titles(menu),
              (QStringList{QStringLiteral("Open a.example.com"), QStringLiteral("Copy Link"),
                           QStringLiteral("Email ann@example.com"), QStringLiteral("Call (650) 253-0000"),
                           QStringLiteral("Open Address in Maps"), QStringLiteral("Copy Barcode"),
                           QStringLiteral("--"), QStringLiteral("Search the Web"),
                           QStringLiteral("Copy as Markdown")}));
    EXPECT_EQ(menu[1].text, QStringLiteral("https://a.example.com/x"));
    // The number keeps its punctuation, percent-encoded: parentheses become %28 and %29, the space
    // %20.
    EXPECT_EQ(menu[3].url.toString(QUrl::FullyEncoded), QStringLiteral("tel:%28650%29%20253-0000"));
    EXPECT_EQ(
        menu[4].url.toString(QUrl::FullyEncoded),
        QStringLiteral("http://maps.google.com/?q=1%20Main%20Street%2C%20Springfield%2C%20IL%2C%2062701"));
}

// The set does hold an address and a number, so the predicate alone removes the entries. With
// nothing left above it, the separator goes too.
TEST(OcrPreviewAction, WithoutAHandlerMailAndCallAreAbsent) {
    const OcrActionSet set(QStringLiteral("ann@example.com +1 650 253 0000"), {}, QStringLiteral("US"));
    const auto none = [](const QString&) { return false; };
    EXPECT_EQ(titles(OcrPreviewAction::menuFor(set, none)),
              (QStringList{QStringLiteral("Search the Web"), QStringLiteral("Copy as Markdown")}));
}

// The table entry comes last and carries tab-separated text: the two spaces after "Name" become
// one tab.
TEST(OcrPreviewAction, TextOnlyMenuStartsWithSearchAndATableIsOffered) {
    const OcrActionSet set(QStringLiteral("Name  Age\nAnn  31"), {}, QStringLiteral("US"));
    const std::vector<OcrPreviewAction> menu = OcrPreviewAction::menuFor(set, kAllHandlers);
    EXPECT_EQ(titles(menu), (QStringList{QStringLiteral("Search the Web"), QStringLiteral("Copy as Markdown"),
                                         QStringLiteral("Copy as Table (TSV)")}));
    EXPECT_EQ(menu[2].text, QStringLiteral("Name\tAge\nAnn\t31"));
}

// Without text there is nothing to search for, so that entry is absent, but the Markdown entry
// stays although its text is empty.
TEST(OcrPreviewAction, BarcodeOnlyOffersTheFirstPayloadAndAnEmptyMarkdown) {
    const OcrActionSet set(QString(), {QStringLiteral("alpha"), QStringLiteral("beta")},
                           QStringLiteral("US"));
    const std::vector<OcrPreviewAction> menu = OcrPreviewAction::menuFor(set, kAllHandlers);
    EXPECT_EQ(titles(menu), (QStringList{QStringLiteral("Copy Barcode"), QStringLiteral("--"),
                                         QStringLiteral("Copy as Markdown")}));
    EXPECT_EQ(menu[0].text, QStringLiteral("alpha"));
    EXPECT_TRUE(menu[2].text.isEmpty());
}

// Each reserved character is escaped, so the whole text remains the value of q.
TEST(OcrPreviewAction, ScreenTextNeverAddsParametersToASearch) {
    EXPECT_EQ(OcrPreviewAction::searchUrl(QStringLiteral("a&b=c+d #x")).toString(QUrl::FullyEncoded),
              QStringLiteral("https://duckduckgo.com/?q=a%26b%3Dc%2Bd%20%23x"));
}

}  // namespace
}  // namespace tolva
