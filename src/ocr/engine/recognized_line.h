#pragma once

#include <vector>

#include <QRectF>
#include <QString>

namespace tolva {

// One line the recogniser read, with its box in image pixels (y down) and
// the block and paragraph it belongs to, numbered in the recogniser's order.
struct RecognizedLine {
    QString text;
    QRectF box;
    int block = 0;
    int paragraph = 0;
};

// Puts lines into reading order. Blocks and paragraphs keep the recogniser's
// order: it reads a page's columns one after the other. Only within a
// paragraph are lines ordered, top to bottom, and lines on one row (each
// one's vertical centre inside the first one's height) left to right. Equal
// lines keep their order.
std::vector<RecognizedLine> inReadingOrder(std::vector<RecognizedLine> lines);

}  // namespace tolva
