#include "ocr/engine/recognized_line.h"

#include <algorithm>
#include <numeric>

namespace tolva {

namespace {

// Lines on one row: centres this share of the image's height apart at most.
constexpr double kRowShareOfImage = 0.02;
// ...and never as far apart as half a line: lines that do not overlap that
// much are on rows of their own, however tall the image.
constexpr double kRowShareOfLine = 0.5;
// A gutter between columns is at least this many text heights wide; a few
// spaces are not a gutter.
constexpr double kGutterHeights = 3.0;
// A column holds at least this many lines.
constexpr int kColumnLines = 3;
// Blocks of one column stand at most this many text heights apart.
constexpr double kParagraphGapHeights = 2.5;

using Lines = std::vector<RecognizedLine>;

double medianHeight(const Lines& lines) {
    std::vector<double> heights;
    for (const RecognizedLine& l : lines)
        if (l.box.height() > 0) heights.push_back(l.box.height());
    if (heights.empty()) return 1;
    std::nth_element(heights.begin(), heights.begin() + std::ptrdiff_t(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

double verticalOverlap(const QRectF& a, const QRectF& b) {
    return std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
}

// The space between the two boxes' horizontal extents; negative where they
// overlap.
double horizontalGap(const QRectF& a, const QRectF& b) {
    return std::max(a.left(), b.left()) - std::min(a.right(), b.right());
}

// Lines that are read as one: a column, or all of a page without columns.
struct Group {
    std::vector<std::size_t> members;  // indices into the lines, in input order
    QRectF box;
};

// Groups the recogniser's blocks into columns: blocks beside each other that
// are not both several lines tall, or are apart by less than a gutter, are
// one group.
std::vector<Group> columns(const Lines& lines, double textHeight) {
    std::vector<Group> groups;
    std::vector<int> blocks;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto found = std::find(blocks.begin(), blocks.end(), lines[i].block);
        if (found == blocks.end()) {
            blocks.push_back(lines[i].block);
            groups.push_back({{i}, lines[i].box});
        } else {
            Group& g = groups[std::size_t(found - blocks.begin())];
            g.members.push_back(i);
            g.box = g.box.united(lines[i].box);
        }
    }
    const double gutter = kGutterHeights * textHeight;
    const double sameRow = kRowShareOfLine * textHeight;
    auto join = [&groups](std::size_t a, std::size_t b) {
        Group joined = groups[a];
        joined.members.insert(joined.members.end(), groups[b].members.begin(), groups[b].members.end());
        std::sort(joined.members.begin(), joined.members.end());
        joined.box = groups[a].box.united(groups[b].box);
        groups[a] = std::move(joined);
        groups.erase(groups.begin() + std::ptrdiff_t(b));
    };
    // Whether `box` would reach into a group beside it other than a and b.
    auto crossesAnother = [&groups, sameRow](const QRectF& box, std::size_t a, std::size_t b) {
        for (std::size_t i = 0; i < groups.size(); ++i)
            if (i != a && i != b && verticalOverlap(box, groups[i].box) > sameRow &&
                horizontalGap(box, groups[i].box) < 0)
                return true;
        return false;
    };
    // First the blocks one above the other in a column (its paragraphs, a
    // last line the recogniser set apart), unless together they would reach
    // across a gutter into a neighbour (a heading over several columns).
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t a = 0; a < groups.size() && !merged; ++a)
            for (std::size_t b = a + 1; b < groups.size() && !merged; ++b) {
                const QRectF& ba = groups[a].box;
                const QRectF& bb = groups[b].box;
                const double verticalGap = -verticalOverlap(ba, bb);
                if (verticalGap < -sameRow || verticalGap > kParagraphGapHeights * textHeight) continue;
                if (horizontalGap(ba, bb) >= 0 || crossesAnother(ba.united(bb), a, b)) continue;
                join(a, b);
                merged = true;
            }
    }
    // Then blocks beside each other: one unless both are several lines tall
    // and apart by a gutter.
    merged = true;
    while (merged) {
        merged = false;
        for (std::size_t a = 0; a < groups.size() && !merged; ++a)
            for (std::size_t b = a + 1; b < groups.size() && !merged; ++b) {
                const Group& ga = groups[a];
                const Group& gb = groups[b];
                if (verticalOverlap(ga.box, gb.box) <= sameRow) continue;
                const bool apart = horizontalGap(ga.box, gb.box) >= gutter;
                const bool tall =
                    int(ga.members.size()) >= kColumnLines && int(gb.members.size()) >= kColumnLines;
                if (apart && tall) continue;
                join(a, b);
                merged = true;
            }
    }
    return groups;
}

// Whether group `a` is read before group `b`: columns beside each other left
// to right, anything else top first.
bool precedes(const Group& a, const Group& b, double textHeight) {
    if (verticalOverlap(a.box, b.box) > kRowShareOfLine * textHeight) return a.box.left() < b.box.left();
    return a.box.center().y() < b.box.center().y();
}

// Pieces of one row are one line, joined with a space: pieces of one block
// (the cells of a table's row the recogniser set apart at their wide gaps:
// the layout found no columns in the block), and pieces of blocks apart by
// less than a gutter (a line the recogniser cut in two, a first word set
// apart). Pieces that overlap are not one line's parts.
void joinPieces(Lines& row, Lines::iterator first, Lines::iterator last, double textHeight) {
    auto piece = first;
    row.push_back(*piece);
    for (++piece; piece != last; ++piece) {
        RecognizedLine& joined = row.back();
        const double gap = horizontalGap(joined.box, piece->box);
        const bool close = gap < kGutterHeights * textHeight || joined.block == piece->block;
        if (close && gap > -kRowShareOfLine * textHeight && !joined.text.isEmpty() &&
            !piece->text.isEmpty()) {
            joined.text += u' ' + piece->text;
            joined.box = joined.box.united(piece->box);
        } else {
            row.push_back(*piece);
        }
    }
}

// One group's lines: rows top to bottom, each row left to right.
Lines orderRows(Lines& group, double imageHeight, double textHeight) {
    std::stable_sort(group.begin(), group.end(), [](const RecognizedLine& a, const RecognizedLine& b) {
        return a.box.center().y() < b.box.center().y();
    });
    Lines ordered;
    auto row = group.begin();
    while (row != group.end()) {
        const double centre = row->box.center().y();
        auto end = row + 1;
        while (end != group.end()) {
            const double tolerance =
                std::min(kRowShareOfImage * imageHeight,
                         kRowShareOfLine * std::min(row->box.height(), end->box.height()));
            if (end->box.center().y() - centre > tolerance) break;
            ++end;
        }
        std::stable_sort(row, end, [](const RecognizedLine& a, const RecognizedLine& b) {
            return a.box.left() < b.box.left();
        });
        joinPieces(ordered, row, end, textHeight);
        row = end;
    }
    return ordered;
}

}  // namespace

std::vector<RecognizedLine> inReadingOrder(std::vector<RecognizedLine> lines, double imageHeight) {
    if (lines.size() < 2) return lines;
    const double textHeight = medianHeight(lines);
    std::vector<Group> groups = columns(lines, textHeight);
    // Groups are few: pick, again and again, the first one (by its top) that
    // no other remaining group is read before.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return a.box.top() < b.box.top(); });
    Lines ordered;
    ordered.reserve(lines.size());
    while (!groups.empty()) {
        std::size_t next = 0;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            bool first = true;
            for (std::size_t j = 0; j < groups.size() && first; ++j)
                first = j == i || !precedes(groups[j], groups[i], textHeight);
            if (first) {
                next = i;
                break;
            }
        }
        Lines group;
        for (std::size_t index : groups[next].members) group.push_back(std::move(lines[index]));
        Lines rows = orderRows(group, imageHeight, textHeight);
        std::move(rows.begin(), rows.end(), std::back_inserter(ordered));
        groups.erase(groups.begin() + std::ptrdiff_t(next));
    }
    return ordered;
}

}  // namespace tolva
