#include "ocr/engine/ocr_page_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ocr/engine/ocr_image_preparation.h"

namespace tolva {

namespace {

// A grey this much darker than a pixel next to it is ink. Lower than the
// enlargement's measure: a faint label still counts as text to be read.
constexpr int kInkContrast = 40;
// A run of ink rows thinner than this share of the text's height (an
// underline, the dots of a line of i's, an accent) belongs to the line
// beside it.
constexpr double kThinBandShare = 0.4;
// Text heights are measured in slices this wide, so that lines of columns
// beside each other that do not line up do not add up to one tall run.
constexpr int kSliceWidth = 96;
// A thin run of ink (at most kRuleThickness px) this many text heights long
// down, or twice that across, is a rule or a border.
constexpr int kRuleHeights = 3;
constexpr int kRuleThickness = 3;
// Lines within this share of a block's text height (either way) are of its
// size.
constexpr double kAlikeShare = 0.75;
// A page is cut into sections above one another at most this deep.
constexpr int kMaxDepth = 8;
// Parts side by side whose lines share rows this often are one table...
constexpr double kSharedRowsShare = 0.75;
// ...unless lines of prose (this many text heights long) stand on both sides
// of a gutter this wide, columns on one line grid; or on one side of a gutter
// this wide, a list of short items beside a page (a mail program's folders).
// A table's gaps are a few spaces (seven text heights are a dozen spaces of
// monospaced type), its cells short.
constexpr double kProseLineHeights = 8.0;
constexpr double kProseGutterHeights = 7.0;
constexpr double kPanelGutterHeights = 12.0;
// Lines further apart than this many times the pitch of the lines beside
// them are of another block (a blank line, a paragraph's space).
constexpr double kBlockPitches = 1.4;

int median(std::vector<int> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

}  // namespace

OcrPageLayout::OcrPageLayout(const QImage& grey) : width_(grey.width()), height_(grey.height()) {
    // Ink is what is darker than something next to it: the strokes of dark
    // text on its ground, whatever that ground (a gradient, a tinted panel),
    // and the ground right around light text on a dark panel; a panel's
    // even fill is no ink, and its edge is a rule (below).
    std::vector<uchar> high(std::size_t(width_) * std::size_t(height_));
    for (int y = 0; y < height_; ++y) {
        const uchar* row = grey.constScanLine(y);
        uchar* hi = &high[std::size_t(y) * std::size_t(width_)];
        for (int x = 0; x < width_; ++x)
            hi[x] = std::max({row[std::max(x - 1, 0)], row[x], row[std::min(x + 1, width_ - 1)]});
    }
    std::vector<uchar> ink(high.size());
    for (int y = 0; y < height_; ++y) {
        const uchar* row = grey.constScanLine(y);
        const uchar* above = &high[std::size_t(std::max(y - 1, 0)) * std::size_t(width_)];
        const uchar* here = &high[std::size_t(y) * std::size_t(width_)];
        const uchar* below = &high[std::size_t(std::min(y + 1, height_ - 1)) * std::size_t(width_)];
        uchar* out = &ink[std::size_t(y) * std::size_t(width_)];
        for (int x = 0; x < width_; ++x)
            out[x] = std::max({above[x], here[x], below[x]}) - row[x] >= kInkContrast ? 1 : 0;
    }
    fillPrefixes(ink);
    textHeight_ = textHeight(QRect(0, 0, width_, height_));
    // Window borders, table rules and separators are no text: a border
    // beside the text would make every row one line, a rule across a gutter
    // one column of two. Thin runs of ink much longer than the text is tall
    // (across or down) are left out of the layout; the recogniser still
    // sees them.
    const int longDown = kRuleHeights * textHeight_;
    const int longAcross = 2 * kRuleHeights * textHeight_;
    auto at = [&ink, this](int x, int y) -> uchar& {
        return ink[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
    };
    auto thinAcross = [&](int x, int y) {
        int w = 1;
        for (int l = x - 1; l >= 0 && at(l, y) && w <= kRuleThickness; --l) ++w;
        for (int r = x + 1; r < width_ && at(r, y) && w <= kRuleThickness; ++r) ++w;
        return w <= kRuleThickness;
    };
    auto thinDown = [&](int x, int y) {
        int h = 1;
        for (int t = y - 1; t >= 0 && at(x, t) && h <= kRuleThickness; --t) ++h;
        for (int b = y + 1; b < height_ && at(x, b) && h <= kRuleThickness; ++b) ++h;
        return h <= kRuleThickness;
    };
    std::vector<std::pair<QPoint, QPoint>> rules;
    // Runs down, row by row (each column's run so far).
    std::vector<int> runTop(std::size_t(width_), -1);
    for (int y = 0; y <= height_; ++y)
        for (int x = 0; x < width_; ++x) {
            int& top = runTop[std::size_t(x)];
            if (y < height_ && at(x, y)) {
                if (top < 0) top = y;
                continue;
            }
            if (top >= 0 && y - top >= longDown && thinAcross(x, (top + y) / 2))
                rules.push_back({QPoint(x, top), QPoint(x, y)});
            top = -1;
        }
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_;) {
            if (!at(x, y)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < width_ && at(end, y)) ++end;
            if (end - x >= longAcross && thinDown((x + end) / 2, y))
                rules.push_back({QPoint(x, y), QPoint(end, y)});
            x = end;
        }
    if (rules.empty()) return;
    // A rule of a table's own (`+++-====-====`, `----  -----`) is broken
    // where the table's fields meet: pieces of rule side by side on one row,
    // closer than a gutter. It is a row of the table, which crosses its
    // gaps, and stays in the layout.
    const int gutter = int(kGutterHeights * textHeight_);
    auto tableRule = [&rules, gutter](std::size_t i) {
        const auto& [from, to] = rules[i];
        if (from.x() == to.x()) return false;
        for (std::size_t j = 0; j < rules.size(); ++j) {
            const auto& [otherFrom, otherTo] = rules[j];
            if (j == i || otherFrom.x() == otherTo.x() || std::abs(otherFrom.y() - from.y()) > kRuleThickness)
                continue;
            const int apart = std::max(otherFrom.x(), from.x()) - std::min(otherTo.x(), to.x());
            if (apart >= 0 && apart < gutter) return true;
        }
        return false;
    };
    std::vector<bool> kept(rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i) kept[i] = tableRule(i);
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (kept[i]) continue;
        const auto& [from, to] = rules[i];
        if (from.x() == to.x()) {
            for (int y = from.y(); y < to.y(); ++y) at(from.x(), y) = 0;
        } else {
            for (int x = from.x(); x < to.x(); ++x) at(x, from.y()) = 0;
            separators_.push_back(QRect(from.x(), from.y(), to.x() - from.x(), 1));
        }
    }
    fillPrefixes(ink);
    textHeight_ = textHeight(QRect(0, 0, width_, height_));
}

void OcrPageLayout::fillPrefixes(const std::vector<uchar>& ink) {
    rowPrefix_.assign(std::size_t(width_ + 1) * std::size_t(height_), 0);
    columnPrefix_.assign(std::size_t(height_ + 1) * std::size_t(width_), 0);
    for (int y = 0; y < height_; ++y) {
        const uchar* row = &ink[std::size_t(y) * std::size_t(width_)];
        int* prefix = &rowPrefix_[std::size_t(y) * std::size_t(width_ + 1)];
        const int* above = &columnPrefix_[std::size_t(y) * std::size_t(width_)];
        int* column = &columnPrefix_[std::size_t(y + 1) * std::size_t(width_)];
        for (int x = 0; x < width_; ++x) {
            prefix[x + 1] = prefix[x] + row[x];
            column[x] = above[x] + row[x];
        }
    }
}

bool OcrPageLayout::rowHasInk(int y, int left, int right) const {
    const int* prefix = &rowPrefix_[std::size_t(y) * std::size_t(width_ + 1)];
    return prefix[right] > prefix[left];
}

bool OcrPageLayout::columnHasInk(int x, int top, int bottom) const {
    return columnPrefix_[std::size_t(bottom) * std::size_t(width_) + std::size_t(x)] >
           columnPrefix_[std::size_t(top) * std::size_t(width_) + std::size_t(x)];
}

// `r` shrunk to the ink in it; empty where it has none.
QRect OcrPageLayout::tightened(const QRect& r) const {
    int top = r.top(), bottom = r.bottom() + 1, left = r.left(), right = r.right() + 1;
    while (top < bottom && !rowHasInk(top, left, right)) ++top;
    while (bottom > top && !rowHasInk(bottom - 1, left, right)) --bottom;
    if (top == bottom) return {};
    while (left < right && !columnHasInk(left, top, bottom)) ++left;
    while (right > left && !columnHasInk(right - 1, top, bottom)) --right;
    return QRect(left, top, right - left, bottom - top);
}

int OcrPageLayout::textHeight(const QRect& r) const {
    std::vector<int> runs;
    for (int left = r.left(); left <= r.right(); left += kSliceWidth) {
        const int right = std::min(left + kSliceWidth, r.right() + 1);
        int run = 0;
        for (int y = r.top(); y <= r.bottom() + 1; ++y) {
            if (y <= r.bottom() && rowHasInk(y, left, right)) {
                ++run;
            } else if (run > 0) {
                // Rules and specks are not text.
                if (run >= 4) runs.push_back(run);
                run = 0;
            }
        }
    }
    return std::max(median(std::move(runs)), 4);
}

// The lines of `r`: runs of rows with ink, thin ones joined to the nearer
// neighbour.
std::vector<OcrPageLayout::Band> OcrPageLayout::bands(const QRect& r, int height) const {
    std::vector<Band> runs;
    int start = -1;
    for (int y = r.top(); y <= r.bottom() + 1; ++y) {
        const bool ink = y <= r.bottom() && rowHasInk(y, r.left(), r.right() + 1);
        if (ink && start < 0) start = y;
        if (!ink && start >= 0) {
            runs.push_back({start, y});
            start = -1;
        }
    }
    if (runs.size() < 2) return runs;
    const int thin = std::max(2, int(kThinBandShare * height));
    bool joined = true;
    while (joined && runs.size() > 1) {
        joined = false;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (runs[i].bottom - runs[i].top >= thin) continue;
            const int above = i > 0 ? runs[i].top - runs[i - 1].bottom : std::numeric_limits<int>::max();
            const int below =
                i + 1 < runs.size() ? runs[i + 1].top - runs[i].bottom : std::numeric_limits<int>::max();
            const std::size_t into = above <= below ? i - 1 : i + 1;
            runs[into] = {std::min(runs[into].top, runs[i].top), std::max(runs[into].bottom, runs[i].bottom)};
            runs.erase(runs.begin() + std::ptrdiff_t(i));
            joined = true;
            break;
        }
    }
    return runs;
}

// The columns of `r` (tightened), left to right, where it really has them:
// parts apart by a gutter that runs its whole height, each with several
// lines. One rectangle where it has none.
std::vector<QRect> OcrPageLayout::columnsOf(const QRect& r, int height) const {
    const int gutter = int(kGutterHeights * height);
    std::vector<QRect> parts;
    int partLeft = r.left();
    int blank = 0;
    for (int x = r.left(); x <= r.right(); ++x) {
        if (columnHasInk(x, r.top(), r.bottom() + 1)) {
            if (blank >= gutter && x - blank > partLeft)
                parts.push_back(QRect(partLeft, r.top(), x - blank - partLeft, r.height()));
            if (blank >= gutter) partLeft = x;
            blank = 0;
        } else {
            ++blank;
        }
    }
    parts.push_back(QRect(partLeft, r.top(), r.right() + 1 - partLeft, r.height()));
    if (parts.size() < 2) return {r};
    std::vector<int> lines;
    for (QRect& part : parts) {
        part = tightened(part);
        lines.push_back(int(bands(part, height).size()));
    }
    // A part of a line or two (a label beside the text, a time at the end of
    // a line) is no column: it is read with its nearer neighbour.
    bool joined = true;
    while (joined && parts.size() > 1) {
        joined = false;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (lines[i] >= kColumnLines) continue;
            const int left = i > 0 ? parts[i].left() - parts[i - 1].right() : std::numeric_limits<int>::max();
            const int right = i + 1 < parts.size() ? parts[i + 1].left() - parts[i].right()
                                                   : std::numeric_limits<int>::max();
            const std::size_t into = left <= right ? i - 1 : i + 1;
            parts[into] = tightened(parts[into].united(parts[i]));
            lines[into] = int(bands(parts[into], height).size());
            parts.erase(parts.begin() + std::ptrdiff_t(i));
            lines.erase(lines.begin() + std::ptrdiff_t(i));
            joined = true;
            break;
        }
    }
    if (parts.size() < 2) return {r};
    // Parts whose lines stand on shared rows are the cells of a table (a
    // listing's fields, a list view's columns), read row by row, unless they
    // hold prose across a wide gutter.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (!onSharedRows(parts[i], parts[i + 1], height)) continue;
        const int gutter = parts[i + 1].left() - parts[i].right() - 1;
        const bool leftProse = isProse(parts[i], height), rightProse = isProse(parts[i + 1], height);
        if (gutter >= kProseGutterHeights * height && leftProse && rightProse) continue;
        if (gutter >= kPanelGutterHeights * height && (leftProse || rightProse)) continue;
        parts[i] = tightened(parts[i].united(parts[i + 1]));
        parts.erase(parts.begin() + std::ptrdiff_t(i + 1));
        --i;
    }
    if (parts.size() < 2) return {r};
    return parts;
}

// Whether most lines of the part with fewer stand on a row of the other: ink
// runs that overlap by half their height, one to one, at the same pitch.
bool OcrPageLayout::onSharedRows(const QRect& a, const QRect& b, int height) const {
    const std::vector<Band> left = bands(a, height);
    const std::vector<Band> right = bands(b, height);
    const std::vector<Band>& fewer = left.size() <= right.size() ? left : right;
    const std::vector<Band>& more = left.size() <= right.size() ? right : left;
    if (fewer.empty()) return false;
    std::size_t shared = 0, j = 0;
    for (const Band& line : fewer) {
        while (j < more.size() && more[j].bottom <= line.top) ++j;
        if (j == more.size()) break;
        const int overlap = std::min(line.bottom, more[j].bottom) - std::max(line.top, more[j].top);
        const int shorter = std::min(line.bottom - line.top, more[j].bottom - more[j].top);
        if (2 * overlap >= shorter) {
            ++shared;
            ++j;
        }
    }
    return double(shared) >= kSharedRowsShare * double(fewer.size());
}

// Whether the lines of `part` are mostly long ones, as prose has, not the
// short cells of a table.
bool OcrPageLayout::isProse(const QRect& part, int height) const {
    std::vector<int> widths;
    for (const Band& line : bands(part, height)) {
        const QRect ink = tightened(QRect(part.left(), line.top, part.width(), line.bottom - line.top));
        widths.push_back(ink.width());
    }
    return median(std::move(widths)) >= kProseLineHeights * height;
}

// Whether a gutter between `parts` (the columns of lines `first` to `end`)
// is crossed by another line of the block those lines stand in: the lines
// above and below them at their own pitch, up to a wider gap or a rule
// across the gutter. A gutter that is wide in some rows only (a table's field beside a
// cell that is long in one row, a table under its header) is no gutter.
bool OcrPageLayout::crossedBeside(const std::vector<Band>& lines, std::size_t first, std::size_t end,
                                  const std::vector<QRect>& parts) const {
    // Lines are measured centre to centre: a row of short signs (a rule of
    // "=") is as far from its neighbours as any other row.
    const auto centre = [](const Band& line) { return (line.top + line.bottom) / 2.0; };
    std::vector<int> pitches;
    for (std::size_t i = first + 1; i < end; ++i)
        pitches.push_back(int(std::lround(centre(lines[i]) - centre(lines[i - 1]))));
    const double widest = kBlockPitches * median(std::move(pitches));
    const auto crosses = [&](const Band& line, int left, int right) {
        for (int y = line.top; y < line.bottom; ++y)
            if (rowHasInk(y, left, right)) return true;
        return false;
    };
    const auto separated = [&](const Band& upper, const Band& lower, int left, int right) {
        if (centre(lower) - centre(upper) > widest) return true;
        return std::any_of(separators_.begin(), separators_.end(), [&](const QRect& rule) {
            return rule.top() >= upper.bottom && rule.top() < lower.top && rule.left() <= left &&
                   rule.right() + 1 >= right;
        });
    };
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const int left = parts[i].right() + 1, right = parts[i + 1].left();
        for (std::size_t above = first; above > 0 && !separated(lines[above - 1], lines[above], left, right);
             --above)
            if (crosses(lines[above - 1], left, right)) return true;
        for (std::size_t below = end;
             below < lines.size() && !separated(lines[below - 1], lines[below], left, right); ++below)
            if (crosses(lines[below], left, right)) return true;
    }
    return false;
}

// Cuts `r` into the blocks read one after the other: its columns, each cut
// again; or, where no gutter runs its whole height, the longest run of its
// lines that has columns (under a heading, over a line across the page),
// with what is above and below it cut again on its own.
void OcrPageLayout::split(const QRect& area, int height, int depth, std::vector<QRect>& leaves) const {
    const QRect r = tightened(area);
    if (r.isEmpty()) return;
    const std::vector<QRect> columns = columnsOf(r, height);
    if (columns.size() > 1) {
        for (const QRect& column : columns) split(column, height, depth + 1, leaves);
        return;
    }
    const std::vector<Band> lines = bands(r, height);
    if (depth < kMaxDepth && lines.size() > std::size_t(kColumnLines)) {
        auto rows = [&](std::size_t first, std::size_t end) {
            const int top = first == 0 ? r.top() : (lines[first - 1].bottom + lines[first].top) / 2;
            const int bottom =
                end == lines.size() ? r.bottom() + 1 : (lines[end - 1].bottom + lines[end].top) / 2;
            return QRect(r.left(), top, r.width(), bottom - top);
        };
        std::size_t bestFirst = 0, bestEnd = 0;
        for (std::size_t first = 0; first + kColumnLines <= lines.size(); ++first)
            for (std::size_t end = lines.size();
                 end >= first + kColumnLines && end - first > bestEnd - bestFirst; --end) {
                if (first == 0 && end == lines.size()) continue;
                const std::vector<QRect> parts = columnsOf(tightened(rows(first, end)), height);
                if (parts.size() > 1 && !crossedBeside(lines, first, end, parts)) {
                    bestFirst = first;
                    bestEnd = end;
                    break;
                }
            }
        if (bestEnd > bestFirst) {
            if (bestFirst > 0) split(rows(0, bestFirst), height, depth + 1, leaves);
            split(rows(bestFirst, bestEnd), height, depth + 1, leaves);
            if (bestEnd < lines.size()) split(rows(bestEnd, lines.size()), height, depth + 1, leaves);
            return;
        }
    }
    leaves.push_back(r);
}

// A block's lines in runs of one size, each run at most `maxLines` long;
// each piece reaches halfway into the gaps above and below it.
void OcrPageLayout::cutIntoPieces(const QRect& leaf, int height, int maxLines,
                                  std::vector<OcrPiece>& out) const {
    const std::vector<Band> lines = bands(leaf, height);
    const QSize size = leaf.size();
    // Lines of about the block's text height are enlarged alike (their
    // heights differ with their ascenders and descenders); a line much
    // smaller or larger (small print under a heading) as its own height asks.
    auto inkHeight = [](const Band& line) { return line.bottom - line.top; };
    std::vector<int> heights;
    for (const Band& line : lines) heights.push_back(inkHeight(line));
    const int typical = median(heights);
    auto scaleOf = [&](const Band& line) {
        const int h = inkHeight(line);
        const bool alike = h >= kAlikeShare * typical && h <= typical / kAlikeShare;
        return OcrImagePreparation::scaleFor(alike ? typical : h, size);
    };
    std::size_t first = 0;
    while (first < lines.size()) {
        const int scale = scaleOf(lines[first]);
        std::size_t end = first + 1;
        while (end < lines.size() && int(end - first) < maxLines && scaleOf(lines[end]) == scale) ++end;
        const int top = first == 0 ? leaf.top() : (lines[first - 1].bottom + lines[first].top + 1) / 2;
        const int bottom =
            end == lines.size() ? leaf.bottom() + 1 : (lines[end - 1].bottom + lines[end].top + 1) / 2;
        const QRect rows = tightened(QRect(leaf.left(), top, leaf.width(), bottom - top));
        // A little of the ground around the ink, as the page shows it.
        const int pad = std::max(1, (lines[first].bottom - lines[first].top) / 4);
        QRect piece = rows.adjusted(-pad, 0, pad, 0);
        piece.setTop(std::min(rows.top(), std::max(top, rows.top() - pad)));
        piece.setBottom(std::max(rows.bottom(), std::min(bottom - 1, rows.bottom() + pad)));
        out.push_back({piece.intersected(QRect(0, 0, width_, height_)), scale, int(end - first)});
        first = end;
    }
}

std::vector<OcrPiece> OcrPageLayout::pieces(int maxLines) const {
    std::vector<QRect> leaves;
    split(QRect(0, 0, width_, height_), textHeight_, 0, leaves);
    std::vector<OcrPiece> out;
    for (const QRect& leaf : leaves) cutIntoPieces(leaf, textHeight_, std::max(maxLines, 1), out);
    return out;
}

}  // namespace tolva
