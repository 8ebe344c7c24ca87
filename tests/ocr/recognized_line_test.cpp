#include <QStringList>

#include <gtest/gtest.h>

#include "ocr/engine/recognized_line.h"

namespace tolva {
namespace {

QStringList texts(const std::vector<RecognizedLine>& lines) {
    QStringList out;
    for (const RecognizedLine& l : lines) out << l.text;
    return out;
}

RecognizedLine line(const char* text, QRectF box, int block = 0, int paragraph = 0) {
    return {QString::fromUtf8(text), box, block, paragraph};
}

TEST(ReadingOrder, ColumnsKeepTheRecognisersBlockOrderHoweverCloseTheirRowsAre) {
    // Two columns whose lines sit at the same heights: the left block reads
    // to its end before the right one starts, as the recogniser gave them.
    std::vector<RecognizedLine> lines;
    for (int row = 0; row < 4; ++row) {
        lines.push_back(line(qPrintable(QStringLiteral("L%1").arg(row)), QRectF(0, 20 + row * 18, 300, 14), 0, 0));
        lines.push_back(
            line(qPrintable(QStringLiteral("R%1").arg(row)), QRectF(400, 21 + row * 18, 300, 14), 1, 1));
    }
    // The order the lines came in does not matter; the block numbers do.
    std::reverse(lines.begin(), lines.end());
    EXPECT_EQ(texts(inReadingOrder(lines)),
              (QStringList{QStringLiteral("L0"), QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3"),
                           QStringLiteral("R0"), QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3")}));
}

TEST(ReadingOrder, AParagraphReadsTopToBottomAndEachRowLeftToRight) {
    const std::vector<RecognizedLine> lines = {
        line("below", QRectF(0, 60, 100, 14), 2, 3),
        line("right", QRectF(300, 22, 100, 14), 2, 3),
        line("left", QRectF(0, 20, 100, 14), 2, 3),
        // The next paragraph comes after, even where it stands higher.
        line("next paragraph", QRectF(0, 0, 100, 14), 2, 4),
        line("first block", QRectF(0, 500, 100, 14), 1, 2),
    };
    EXPECT_EQ(texts(inReadingOrder(lines)),
              (QStringList{QStringLiteral("first block"), QStringLiteral("left"), QStringLiteral("right"),
                           QStringLiteral("below"), QStringLiteral("next paragraph")}));
}

TEST(ReadingOrder, CloselySpacedLinesNeverChainIntoOneRow) {
    // Boxes 14 px high every 6 px: each line's centre lies inside the box of
    // the one before it. Rows form from the line that opens them, so the run
    // becomes rows of two, read top to bottom, not one row of ten.
    std::vector<RecognizedLine> lines;
    for (int i = 9; i >= 0; --i)
        lines.push_back(line(qPrintable(QString::number(i)), QRectF(i % 2 ? 0 : 200, i * 6, 100, 14)));
    const QStringList ordered = texts(inReadingOrder(lines));
    // Pairs (0,1), (2,3), … share a row and read left to right.
    EXPECT_EQ(ordered, (QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("2"),
                                    QStringLiteral("5"), QStringLiteral("4"), QStringLiteral("7"), QStringLiteral("6"),
                                    QStringLiteral("9"), QStringLiteral("8")}));
}

TEST(ReadingOrder, EqualLinesKeepTheirOrder) {
    const std::vector<RecognizedLine> lines = {
        line("b", QRectF(10, 50, 10, 10)),
        line("a", QRectF(10, 50, 10, 10)),
        line("", QRectF(10, 50, 10, 10)),
    };
    EXPECT_EQ(texts(inReadingOrder(lines)), (QStringList{QStringLiteral("b"), QStringLiteral("a"), QString()}));
}

}  // namespace
}  // namespace tolva
