#pragma once

#include <vector>

#include <QRectF>
#include <QString>

namespace tolva {

// One line the recogniser read, with its box in image pixels (y down).
struct RecognizedLine {
    QString text;
    QRectF box;
};

// Sorts lines into reading order: a line comes first when its vertical centre
// lies higher by more than 2 % of the image height; lines whose centres are
// closer than that read left to right. Lines that neither rule separates
// keep the order the recogniser gave them.
std::vector<RecognizedLine> inReadingOrder(std::vector<RecognizedLine> lines, double imageHeight);

}  // namespace tolva
