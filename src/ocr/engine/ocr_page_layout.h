#pragma once

#include <vector>

#include <QImage>
#include <QRect>

namespace tolva {

// One part of a page to read as a single block of text: a run of lines of
// one size within one column.
struct OcrPiece {
    QRect rect;     // in the page's pixels
    int scale = 1;  // how much to enlarge it before it is read
    int lines = 0;  // the lines of ink it holds
};

// Finds where the text of a screen image is, from its ink alone: the page's
// real columns (side by side, several lines each, apart by a gutter of three
// text heights or more; a heading over them, or text under them, is a part of
// its own), and in each column the runs of lines, cut between lines where the
// size of the text changes or a run grows long. The recogniser reads each
// piece as one block: it never sees the page's gaps between words as columns
// of their own, so no word is lost to them, and the pieces, read in their
// order, give the page's reading order (columns left to right, everything
// else top to bottom). Pieces may be read at the same time.
class OcrPageLayout {
public:
    // `grey`: the page in grey (Grayscale8).
    explicit OcrPageLayout(const QImage& grey);

    // The pieces in reading order, none with more than `maxLines` lines.
    std::vector<OcrPiece> pieces(int maxLines) const;
    // The height of the page's lines of text, in pixels.
    int inkHeight() const { return textHeight_; }

    // The lines of ink a column needs, and the width of a gutter between
    // columns in text heights.
    static constexpr int kColumnLines = 3;
    static constexpr double kGutterHeights = 3.0;

private:
    struct Band {
        int top;
        int bottom;  // exclusive
    };

    void fillPrefixes(const std::vector<uchar>& ink);
    bool rowHasInk(int y, int left, int right) const;
    bool columnHasInk(int x, int top, int bottom) const;
    QRect tightened(const QRect& r) const;
    // `height`: the text's height, which sets the gutter and what is thin.
    std::vector<Band> bands(const QRect& r, int height) const;
    int textHeight(const QRect& r) const;
    std::vector<QRect> columnsOf(const QRect& r, int height) const;
    bool onSharedRows(const QRect& a, const QRect& b, int height) const;
    bool isProse(const QRect& part, int height) const;
    bool crossedBeside(const std::vector<Band>& lines, std::size_t first, std::size_t end,
                       const std::vector<QRect>& parts) const;
    void split(const QRect& r, int height, int depth, std::vector<QRect>& leaves) const;
    void cutIntoPieces(const QRect& leaf, int height, int maxLines, std::vector<OcrPiece>& out) const;

    int width_;
    int height_;
    int textHeight_ = 0;
    // Ink counts before each pixel along its row (a row of width + 1 counts
    // for each row), and along its column (a row of counts for each row
    // boundary, height + 1 of them).
    std::vector<int> rowPrefix_;
    std::vector<int> columnPrefix_;
    // The rules across left out of the layout, one row each: what they part
    // is read apart.
    std::vector<QRect> separators_;
};

}  // namespace tolva
