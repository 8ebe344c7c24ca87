#include <QStringList>

#include <gtest/gtest.h>

#include "ocr/recognized_line.h"

namespace tolva {
namespace {

QStringList texts(const std::vector<RecognizedLine>& lines) {
    QStringList out;
    for (const RecognizedLine& l : lines) out << l.text;
    return out;
}

TEST(ReadingOrder, TopToBottomThenLeftToRightWithinTwoPercent) {
    // Image 1000 px high: 2 % is 20 px.
    const std::vector<RecognizedLine> lines = {
        {QStringLiteral("right"), QRectF(600, 100, 100, 20)},
        {QStringLiteral("below"), QRectF(0, 300, 100, 20)},
        {QStringLiteral("left, 15 px lower"), QRectF(0, 115, 100, 20)},
        {QStringLiteral("top"), QRectF(0, 10, 100, 20)},
        {QStringLiteral("lower by 21 px"), QRectF(0, 121 + 300, 100, 20)},
        {QStringLiteral("first at 400"), QRectF(500, 400, 100, 20)},
    };
    EXPECT_EQ(texts(inReadingOrder(lines, 1000)),
              (QStringList{QStringLiteral("top"), QStringLiteral("left, 15 px lower"),
                           QStringLiteral("right"), QStringLiteral("below"), QStringLiteral("first at 400"),
                           QStringLiteral("lower by 21 px")}));
}

TEST(ReadingOrder, LinesNeitherRuleSeparatesKeepTheirOrder) {
    const std::vector<RecognizedLine> lines = {
        {QStringLiteral("b"), QRectF(10, 50, 10, 10)},
        {QStringLiteral("a"), QRectF(10, 52, 10, 10)},
        {QString(), QRectF(10, 54, 10, 10)},
    };
    EXPECT_EQ(texts(inReadingOrder(lines, 1000)),
              (QStringList{QStringLiteral("b"), QStringLiteral("a"), QString()}));
}

}  // namespace
}  // namespace tolva
