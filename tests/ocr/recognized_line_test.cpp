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

RecognizedLine line(const QString& text, QRectF box, int block = 0, int paragraph = 0) {
    return {text, box, block, paragraph};
}

// Rows of text 14 px high every 18 px, each row cut by the recogniser into a
// left block (its first word, at x 0) and a right block (the rest, starting
// `gap` px after the first word's end), as it does with a first word set
// apart. `rows` lines, listed block after block as the recogniser gives them;
// with `oneBlock`, the recogniser cut the rows of one block at the gap (the
// cells of a table).
std::vector<RecognizedLine> splitRows(int rows, double gap, bool oneBlock = false) {
    std::vector<RecognizedLine> lines;
    for (int row = 0; row < rows; ++row)
        lines.push_back(line(QStringLiteral("L%1").arg(row), QRectF(0, 20 + row * 18, 60, 14), 0));
    for (int row = 0; row < rows; ++row)
        lines.push_back(
            line(QStringLiteral("R%1").arg(row), QRectF(60 + gap, 21 + row * 18, 300, 14), oneBlock ? 0 : 1));
    return lines;
}

// Each row one line, its pieces joined with a space.
QStringList joinedRows(int rows) {
    QStringList out;
    for (int row = 0; row < rows; ++row) out << QStringLiteral("L%1 R%1").arg(row);
    return out;
}

// Each row's pieces left to right, each a line of its own.
QStringList rowByRow(int rows) {
    QStringList out;
    for (int row = 0; row < rows; ++row)
        out << QStringLiteral("L%1").arg(row) << QStringLiteral("R%1").arg(row);
    return out;
}

QStringList columnByColumn(int rows) {
    QStringList out;
    for (int row = 0; row < rows; ++row) out << QStringLiteral("L%1").arg(row);
    for (int row = 0; row < rows; ++row) out << QStringLiteral("R%1").arg(row);
    return out;
}

TEST(ReadingOrder, BlocksApartByAFewSpacesAreOneLinePerRowAndOnlyRealColumnsReadColumnByColumn) {
    struct Case {
        const char* what;
        int rows;
        double gap;  // between the blocks, in px; the text is 14 px high
        QStringList expected;
        bool oneBlock = false;
    };
    const Case cases[] = {
        {"one space after the first word", 8, 5, joinedRows(8)},
        {"two spaces after a log level", 6, 16, joinedRows(6)},
        {"a key and its value, tab-aligned", 4, 30, joinedRows(4)},
        {"a gutter of seven text heights", 4, 100, columnByColumn(4)},
        {"a gutter of three text heights", 3, 42, columnByColumn(3)},
        // A wide gap beside a line or two is no column.
        {"two lines at a wide gap", 2, 100, rowByRow(2)},
        {"one line at a wide gap", 1, 300, rowByRow(1)},
        // A block the layout found no columns in: its rows are rows, however
        // wide the gaps between their cells.
        {"a table's rows cut at a wide gap within one block", 4, 100, joinedRows(4), true},
        {"a table's one row cut at a wide gap", 1, 300, joinedRows(1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RecognizedLine> lines = splitRows(c.rows, c.gap, c.oneBlock);
        EXPECT_EQ(texts(inReadingOrder(lines, 1000)), c.expected);
        // Whatever order the lines come in.
        std::reverse(lines.begin(), lines.end());
        EXPECT_EQ(texts(inReadingOrder(lines, 1000)), c.expected);
    }
}

TEST(ReadingOrder, LinesWhoseCentresAreWithinTwoPercentOfTheImageReadLeftToRightWhateverTheirBlocks) {
    // Two short lines, the right one listed first in a block of its own.
    const std::vector<RecognizedLine> lines = {
        line(QStringLiteral("right"), QRectF(400, 22, 100, 14), 0),
        line(QStringLiteral("left"), QRectF(0, 20, 100, 14), 1),
    };
    // Centres 2 px apart: within 2% of a 100 px image, so one row.
    EXPECT_EQ(texts(inReadingOrder(lines, 100)),
              (QStringList{QStringLiteral("left"), QStringLiteral("right")}));
    // Within 2% of a tall image too.
    EXPECT_EQ(texts(inReadingOrder(lines, 2000)),
              (QStringList{QStringLiteral("left"), QStringLiteral("right")}));
    // 2 px is more than 2% of a 50 px image: the higher line first.
    EXPECT_EQ(texts(inReadingOrder(lines, 50)),
              (QStringList{QStringLiteral("left"), QStringLiteral("right")}));
    const std::vector<RecognizedLine> apart = {
        line(QStringLiteral("lower left"), QRectF(0, 22, 100, 14), 0),
        line(QStringLiteral("upper right"), QRectF(400, 20, 100, 14), 1),
    };
    EXPECT_EQ(texts(inReadingOrder(apart, 100)),
              (QStringList{QStringLiteral("lower left"), QStringLiteral("upper right")}));
    EXPECT_EQ(texts(inReadingOrder(apart, 50)),
              (QStringList{QStringLiteral("upper right"), QStringLiteral("lower left")}));
}

TEST(ReadingOrder, RowsOfATallImageNeverMergeThoughTheyAreWithinTwoPercentOfIt) {
    // A full screen 1440 px high: 2% is 29 px, more than the 18 px between
    // lines. An outdented line still comes after the line above it.
    const std::vector<RecognizedLine> lines = {
        line(QStringLiteral("  indented first"), QRectF(40, 100, 300, 14)),
        line(QStringLiteral("outdented second"), QRectF(10, 118, 300, 14)),
        line(QStringLiteral("third"), QRectF(40, 136, 300, 14)),
    };
    EXPECT_EQ(texts(inReadingOrder(lines, 1440)),
              (QStringList{QStringLiteral("  indented first"), QStringLiteral("outdented second"),
                           QStringLiteral("third")}));
}

TEST(ReadingOrder, APageOfFourColumnsUnderAHeadingReadsTheHeadingThenEachColumnInTurn) {
    std::vector<RecognizedLine> lines;
    QStringList expected{QStringLiteral("heading")};
    // The recogniser's blocks in an order of its own: columns right to left,
    // the last line of each a block of its own, as it sets them apart.
    for (int column = 3; column >= 0; --column)
        for (int row = 0; row < 8; ++row)
            lines.push_back(line(QStringLiteral("c%1r%2").arg(column).arg(row),
                                 QRectF(30 + column * 440, 60 + row * 28, row == 7 ? 200 : 260, 16),
                                 row == 7 ? 20 + column : 10 - column));
    lines.push_back(line(QStringLiteral("heading"), QRectF(30, 10, 1500, 20), 11));
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 8; ++row) expected << QStringLiteral("c%1r%2").arg(column).arg(row);
    EXPECT_EQ(texts(inReadingOrder(lines, 300)), expected);
}

TEST(ReadingOrder, AColumnTheRecogniserSplitsIntoBlocksReadsToItsEndBeforeTheNext) {
    // Left column: two blocks one above the other; right column: one block
    // beside both.
    std::vector<RecognizedLine> lines;
    for (int row = 0; row < 8; ++row)
        lines.push_back(line(QStringLiteral("R%1").arg(row), QRectF(500, 20 + row * 20, 300, 14), 0));
    for (int row = 0; row < 4; ++row)
        lines.push_back(line(QStringLiteral("A%1").arg(row), QRectF(0, 20 + row * 20, 300, 14), 1));
    for (int row = 0; row < 3; ++row)
        lines.push_back(line(QStringLiteral("B%1").arg(row), QRectF(0, 110 + row * 20, 300, 14), 2));
    const QStringList expected = {QStringLiteral("A0"), QStringLiteral("A1"), QStringLiteral("A2"),
                                  QStringLiteral("A3"), QStringLiteral("B0"), QStringLiteral("B1"),
                                  QStringLiteral("B2"), QStringLiteral("R0"), QStringLiteral("R1"),
                                  QStringLiteral("R2"), QStringLiteral("R3"), QStringLiteral("R4"),
                                  QStringLiteral("R5"), QStringLiteral("R6"), QStringLiteral("R7")};
    EXPECT_EQ(texts(inReadingOrder(lines, 400)), expected);
}

TEST(ReadingOrder, CloselySpacedLinesNeverChainIntoOneRow) {
    // Boxes 14 px high every 6 px: each line's centre lies inside the box of
    // the one before it. Rows form from the line that opens them, so the run
    // becomes rows of two, read top to bottom, not one row of ten.
    std::vector<RecognizedLine> lines;
    for (int i = 9; i >= 0; --i)
        lines.push_back(line(QString::number(i), QRectF(i % 2 ? 0 : 200, i * 6, 100, 14)));
    const QStringList ordered = texts(inReadingOrder(lines, 1000));
    // Pairs (0,1), (2,3), … share a row, one line read left to right.
    EXPECT_EQ(ordered, (QStringList{QStringLiteral("1 0"), QStringLiteral("3 2"), QStringLiteral("5 4"),
                                    QStringLiteral("7 6"), QStringLiteral("9 8")}));
}

TEST(ReadingOrder, EqualLinesKeepTheirOrder) {
    const std::vector<RecognizedLine> lines = {
        line(QStringLiteral("b"), QRectF(10, 50, 10, 10)),
        line(QStringLiteral("a"), QRectF(10, 50, 10, 10)),
        line(QString(), QRectF(10, 50, 10, 10)),
    };
    EXPECT_EQ(texts(inReadingOrder(lines, 100)),
              (QStringList{QStringLiteral("b"), QStringLiteral("a"), QString()}));
}

}  // namespace
}  // namespace tolva
