#include "ocr/engine/recognized_line.h"

#include <algorithm>

namespace tolva {

namespace {

// Orders one paragraph's lines in place.
void orderRows(std::vector<RecognizedLine>::iterator first, std::vector<RecognizedLine>::iterator last) {
    std::stable_sort(first, last, [](const RecognizedLine& a, const RecognizedLine& b) {
        return a.box.center().y() < b.box.center().y();
    });
    // Rows: a line joins the row of the line that opened it while its centre
    // lies within that line's height. Each row is then read left to right.
    auto row = first;
    while (row != last) {
        const double bottom = row->box.bottom();
        auto end = row + 1;
        while (end != last && end->box.center().y() <= bottom) ++end;
        std::stable_sort(row, end,
                         [](const RecognizedLine& a, const RecognizedLine& b) { return a.box.left() < b.box.left(); });
        row = end;
    }
}

}  // namespace

std::vector<RecognizedLine> inReadingOrder(std::vector<RecognizedLine> lines) {
    // Paragraphs in the recogniser's order, whatever order the lines came in.
    std::stable_sort(lines.begin(), lines.end(), [](const RecognizedLine& a, const RecognizedLine& b) {
        return a.block != b.block ? a.block < b.block : a.paragraph < b.paragraph;
    });
    auto first = lines.begin();
    while (first != lines.end()) {
        auto last = first + 1;
        while (last != lines.end() && last->block == first->block && last->paragraph == first->paragraph) ++last;
        orderRows(first, last);
        first = last;
    }
    return lines;
}

}  // namespace tolva
