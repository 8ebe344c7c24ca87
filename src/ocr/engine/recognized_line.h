#pragma once

#include <vector>

#include <QRectF>
#include <QString>

namespace tolva {

// One line the recogniser read, with its box in image pixels (y down) and
// the block it belongs to, numbered in the recogniser's order.
struct RecognizedLine {
    QString text;
    QRectF box;
    int block = 0;
    int paragraph = 0;
};

// Puts lines into reading order. Lines on one row (vertical centres at most
// 2% of `imageHeight` apart, and less than half a line's height) read left
// to right, rows top to bottom; pieces of a row closer than a gutter, or of
// one block (the cells of a table's row), are one line, joined with a space. Only a page that really has
// columns is read column by column: the recogniser's blocks count as columns where they stand side by side,
// several lines each, apart by a gutter several times the text's height. Blocks apart by a few spaces (a log
// level and its message, a list marker, a key and its value) are one block. Equal lines keep their order.
std::vector<RecognizedLine> inReadingOrder(std::vector<RecognizedLine> lines, double imageHeight);

}  // namespace tolva
