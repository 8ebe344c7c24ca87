#include "core/scrolling_stitcher.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>

#include <QColorSpace>
#include <QPainter>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolva::ScrollingStitcher {

namespace {

constexpr int kSamplesPerRow = 48;
// The mean difference per sample up to which two row ranges count as the same
// content (captures of one screen differ by nothing, or by a little noise).
constexpr double kMatchThreshold = 14;
// A frame adding fewer new rows than this is left out.
constexpr int kMinimumAddedRows = 4;

// Two candidate overlaps whose signature scores are this close (mean
// difference per sample) cannot be told apart by the signatures: lines that
// differ only outside the sampled columns (numbered lines, a code gutter)
// score the same at every whole-line shift.
constexpr double kTieMargin = 2;
// At full width, two pixels differ when their grey levels are further apart
// than the match threshold: the noise the signatures tolerate on average is
// tolerated in each pixel, while a digit against another digit is not.
constexpr int kPixelTolerance = int(kMatchThreshold);
// Rows with content (not one colour across) that an overlap confirmed on
// full rows must hold: rows blank in both frames match anywhere, and a row or
// two (a rule, the descenders of a line) match a look-alike elsewhere.
constexpr int kProofRows = 4;

// 48 grey samples per row, taken from the middle 70 % of the width so that
// scroll bars and fixed side panels at the edges do not count.
struct Signature {
    int height = 0;
    // The first row of the frame this signature covers: a view of a frame's
    // rows between its fixed bands starts below the top band.
    int first = 0;
    std::vector<std::uint8_t> samples;
    // The frame's pixels as premultiplied or opaque 32-bit rows, for the
    // full-width comparison.
    QImage pixels;
    // Whether each row is one colour throughout (1), or not (0), worked out
    // on first use (-1 until then): most joins never need it. Blank rows say
    // nothing about where an overlap lies.
    mutable std::vector<std::int8_t> uniform;

    const std::uint8_t* row(int r) const { return samples.data() + std::size_t(first + r) * kSamplesPerRow; }
    const QRgb* line(int r) const { return reinterpret_cast<const QRgb*>(pixels.constScanLine(first + r)); }
    // What is known of row r being blank (see uniform).
    std::int8_t& uniformAt(int r) const {
        if (uniform.empty()) uniform.assign(samples.size() / kSamplesPerRow, -1);
        return uniform[std::size_t(first + r)];
    }
    std::int8_t knownUniform(int r) const { return uniform.empty() ? -1 : uniform[std::size_t(first + r)]; }
};

Signature signatureOf(const QImage& image) {
    Signature s;
    const int w = std::max(image.width(), 1);
    const int h = std::max(image.height(), 0);
    s.height = h;
    s.samples.assign(std::size_t(h) * kSamplesPerRow, 0);
    if (h == 0 || image.isNull()) return s;

    // Premultiplied pixels: what drawing the frame over a zeroed bitmap gives.
    QImage pixels = image;
    if (pixels.format() != QImage::Format_RGB32 && pixels.format() != QImage::Format_ARGB32_Premultiplied)
        pixels = pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull()) return s;  // could not convert: an all-black signature

    const int x0 = int(0.15 * w);
    const int x1 = int(0.85 * w);
    const int span = std::max(x1 - x0, 1);
    int columns[kSamplesPerRow];
    for (int k = 0; k < kSamplesPerRow; ++k)
        columns[k] = std::min(x0 + (span * k) / (kSamplesPerRow - 1), w - 1);

    for (int r = 0; r < h; ++r) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(r));
        std::uint8_t* out = s.samples.data() + std::size_t(r) * kSamplesPerRow;
        for (int k = 0; k < kSamplesPerRow; ++k) {
            const QRgb p = line[columns[k]];
            out[k] = std::uint8_t((qRed(p) + qGreen(p) + qBlue(p)) / 3);
        }
    }
    s.pixels = std::move(pixels);
    return s;
}

// The unused byte of an RGB32 pixel may hold anything.
inline QRgb colourOf(QRgb p, bool opaque) { return opaque ? (p | 0xff000000u) : p; }

bool rowIsUniform(const Signature& s, int r) {
    std::int8_t& known = s.uniformAt(r);
    if (known < 0) {
        const QRgb* line = s.line(r);
        const int w = s.pixels.width();
        // A row of one pixel cannot be told blank.
        bool same = w >= 2;
        if (!same) {
        } else if (s.pixels.format() == QImage::Format_RGB32) {
            const QRgb first = colourOf(line[0], true);
            for (int x = 1; x < w && same; ++x) same = colourOf(line[x], true) == first;
        } else {
            same = std::memcmp(line, line + 1, std::size_t(w - 1) * sizeof(QRgb)) == 0;
        }
        known = same ? 1 : 0;
    }
    return known == 1;
}

// Sum of absolute differences of two rows of samples.
inline std::uint32_t rowDifference(const std::uint8_t* a, const std::uint8_t* b) {
#if defined(__SSE2__)
    static_assert(kSamplesPerRow == 48);
    const auto load = [](const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    __m128i sum = _mm_sad_epu8(load(a), load(b));
    sum = _mm_add_epi64(sum, _mm_sad_epu8(load(a + 16), load(b + 16)));
    sum = _mm_add_epi64(sum, _mm_sad_epu8(load(a + 32), load(b + 32)));
    return std::uint32_t(_mm_cvtsi128_si32(sum)) + std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(sum, 8)));
#else
    std::uint32_t sum = 0;
    for (int k = 0; k < kSamplesPerRow; ++k) sum += std::uint32_t(std::abs(int(a[k]) - int(b[k])));
    return sum;
#endif
}

// A candidate overlap of n rows with its signature score, sum / rows (the
// mean difference per row compared, times the 48 samples of a row).
struct Candidate {
    int n = 0;
    std::uint64_t sum = 0;
    std::uint64_t rows = 0;
};

// Over the threshold: sum > kMatchThreshold * samples of the rows compared
// (the threshold and the margin are whole numbers of sample steps).
static_assert(kMatchThreshold == double(int(kMatchThreshold)));
static_assert(kTieMargin == double(int(kTieMargin)));
constexpr std::uint64_t kThresholdPerRow = std::uint64_t(kMatchThreshold) * kSamplesPerRow;
constexpr std::uint64_t kTieMarginPerRow = std::uint64_t(kTieMargin) * kSamplesPerRow;

int leastOverlap(const Signature& a, const Signature& b) {
    const int m = std::min(a.height, b.height);
    return m < 8 ? 1 : std::min(m / 8, 40);
}

// Scores the candidates, largest overlap first, and hands each whose mean
// stays within the limit to `found`, which returns the limit (a sum per row
// compared) for the candidates after it. A candidate's sum only grows row by
// row, so its comparison stops as soon as the sum is past the limit: content
// that does not match (most candidates) is left after a few rows.
template <typename Found>
void scoreCandidates(const Signature& a, const Signature& b, Found found) {
    const int ha = a.height, hb = b.height;
    const int least = leastOverlap(a, b);
    if (ha - least <= 0) return;
    std::uint64_t limitPerRow = kThresholdPerRow;
    for (int i = 0; i <= ha - least; ++i) {
        const int n = ha - i;
        if (n > hb) continue;
        const std::uint64_t rows = std::uint64_t(n + 1) / 2;
        const std::uint64_t limit = limitPerRow * rows;
        std::uint64_t sum = 0;
        bool over = false;
        for (int j = 0; j < n; j += 2) {
            sum += rowDifference(a.row(i + j), b.row(j));
            if (sum > limit) {
                over = true;
                break;
            }
        }
        if (!over) limitPerRow = found(Candidate{n, sum, rows});
    }
}

// sum/rows of x < sum/rows of y, exactly.
bool scoresLower(const Candidate& x, const Candidate& y) { return x.sum * y.rows < y.sum * x.rows; }

// How candidate n compares on full rows at full width.
struct FullComparison {
    int n = 0;
    // Rows with a pixel whose grey level is off by more than the tolerance
    // away from the edges of the region.
    std::uint64_t differing = 0;
    // Rows that differ so only near the left or right edge (see edgeBand).
    std::uint64_t edgeOnly = 0;
    // The grey-level differences of every pixel compared in the rows that
    // match.
    std::uint64_t difference = 0;
    // Rows that are not blank in both frames alike, nor differ at the edges
    // alone.
    std::uint64_t content = 0;
    bool complete = false;

    std::uint64_t misses() const { return differing + edgeOnly; }
    bool exact() const { return misses() == 0 && difference == 0; }
};

// x matches better than y: a smaller share of rows that differ anywhere,
// then a smaller mean difference, then (the caller's order) the larger
// overlap. A candidate that matches to the edges thus wins over one that
// needs the edges forgiven.
bool fitsBetter(const FullComparison& x, const FullComparison& y) {
    if (x.misses() * std::uint64_t(y.n) != y.misses() * std::uint64_t(x.n))
        return x.misses() * std::uint64_t(y.n) < y.misses() * std::uint64_t(x.n);
    return x.difference * std::uint64_t(y.n) < y.difference * std::uint64_t(x.n);
}

// The columns at each side of the region in which rows may differ while the
// rest of them matches: an overlay scroll indicator that comes and goes at
// the edge, a caret in the first column, a shadow that fades. Narrow
// regions have no such band.
int edgeBand(int width) { return width >= 80 ? std::min(24, width / 20) : 0; }

inline int greyDifference(QRgb a, QRgb b) {
    return std::abs((qRed(a) + qGreen(a) + qBlue(a)) / 3 - (qRed(b) + qGreen(b) + qBlue(b)) / 3);
}

// How two rows compare at full width: alike (no pixel further off than the
// tolerance), different only within the edge bands, or different.
struct RowComparison {
    enum Kind { alike, edgeOnly, different };
    Kind kind = alike;
    // The grey-level differences summed up to the verdict.
    std::uint64_t difference = 0;
};

RowComparison compareRow(const QRgb* la, bool opaqueA, const QRgb* lb, bool opaqueB, int width) {
    const int band = edgeBand(width);
    RowComparison r;
    // The middle first: a row that differs there is left at its first pixel
    // off by more than the tolerance.
    for (int x = band; x < width - band; ++x) {
        const QRgb pa = colourOf(la[x], opaqueA), pb = colourOf(lb[x], opaqueB);
        if (pa == pb) continue;
        const int d = greyDifference(pa, pb);
        r.difference += std::uint64_t(d);
        if (d > kPixelTolerance) {
            r.kind = RowComparison::different;
            return r;
        }
    }
    for (int x = 0; band > 0 && x < width; x = x + 1 == band ? width - band : x + 1) {
        const QRgb pa = colourOf(la[x], opaqueA), pb = colourOf(lb[x], opaqueB);
        if (pa == pb) continue;
        const int d = greyDifference(pa, pb);
        if (d > kPixelTolerance) {
            r.kind = RowComparison::edgeOnly;
            return r;
        }
        r.difference += std::uint64_t(d);
    }
    return r;
}

// Compares rows ha - n ... ha - 1 of A with rows 0 ... n - 1 of B, pixel by
// pixel; gives up (incomplete) once the candidate can no longer be taken:
// when more than a quarter of its rows differ, or when it cannot fit better
// than `best`.
FullComparison compareFullRows(const Signature& a, const Signature& b, int n, const FullComparison* best) {
    const int i = a.height - n;
    const int width = std::min(a.pixels.width(), b.pixels.width());
    const bool opaqueA = a.pixels.format() == QImage::Format_RGB32;
    const bool opaqueB = b.pixels.format() == QImage::Format_RGB32;
    // Rows of the same bytes are the same colours.
    const bool bytewise = a.pixels.width() == b.pixels.width() && a.pixels.format() == b.pixels.format();
    const bool bestIsExact = best && best->exact();
    const auto sameRow = [&](int j) {
        const QRgb* la = a.line(i + j);
        const QRgb* lb = b.line(j);
        // Two blank rows: one pixel tells.
        if (a.knownUniform(i + j) == 1 && b.knownUniform(j) == 1)
            return colourOf(*la, opaqueA) == colourOf(*lb, opaqueB);
        return bytewise && std::memcmp(la, lb, std::size_t(width) * sizeof(QRgb)) == 0;
    };
    // Rows blank in both frames alike are counted only as far as the verdict
    // needs.
    std::uint64_t unchangedContent = 0;
    const auto countContent = [&](int j) {
        if (rowIsUniform(a, i + j)) {
            b.uniformAt(j) = 1;
            return;
        }
        ++unchangedContent;
    };
    FullComparison c{n};
    std::vector<int> unchanged;
    for (int j = 0; j < n; ++j) {
        if (sameRow(j)) {
            if (unchangedContent == 0 && c.content == 0)
                countContent(j);
            else
                unchanged.push_back(j);
            continue;
        }
        const RowComparison row = compareRow(a.line(i + j), opaqueA, b.line(j), opaqueB, width);
        if (bestIsExact && (row.kind != RowComparison::alike || row.difference > 0)) return c;
        if (row.kind == RowComparison::alike) {
            ++c.content;
            c.difference += row.difference;
            continue;
        }
        if (row.kind == RowComparison::edgeOnly) {
            ++c.edgeOnly;
        } else {
            ++c.content;
            ++c.differing;
        }
        // Its share of differing rows only grows from here.
        if (c.differing * 4 > std::uint64_t(n)) return c;
        if (best && c.misses() * std::uint64_t(best->n) > best->misses() * std::uint64_t(n)) return c;
    }
    // Enough rows with content for the verdict: at least one, and four for
    // every differing row.
    const std::uint64_t needed = std::max<std::uint64_t>(1, 4 * c.differing);
    for (std::size_t k = 0; k < unchanged.size() && c.content + unchangedContent < needed; ++k)
        countContent(unchanged[k]);
    c.content += unchangedContent;
    c.complete = true;
    return c;
}

// Whether rows from ... from + n - 1 of `s` hold at least kProofRows rows
// with content.
bool holdsContent(const Signature& s, int from, int n) {
    int content = 0;
    for (int r = from; r < from + n && content < kProofRows; ++r) content += rowIsUniform(s, r) ? 0 : 1;
    return content >= kProofRows;
}

// Whether row ra of A and row rb of B match at full width: no pixel's grey
// level further off than the tolerance (the same bytes most of the time).
bool rowsMatch(const Signature& a, int ra, const Signature& b, int rb) {
    const QRgb* la = a.line(ra);
    const QRgb* lb = b.line(rb);
    const int width = std::min(a.pixels.width(), b.pixels.width());
    if (a.pixels.width() == b.pixels.width() && a.pixels.format() == b.pixels.format() &&
        std::memcmp(la, lb, std::size_t(width) * sizeof(QRgb)) == 0)
        return true;
    const bool opaqueA = a.pixels.format() == QImage::Format_RGB32;
    const bool opaqueB = b.pixels.format() == QImage::Format_RGB32;
    for (int x = 0; x < width; ++x) {
        const QRgb pa = colourOf(la[x], opaqueA), pb = colourOf(lb[x], opaqueB);
        if (pa != pb && greyDifference(pa, pb) > kPixelTolerance) return false;
    }
    return true;
}

// Whether n rows of A from row ia on repeat n rows of B from row ib: first by
// their signatures (a mean within the threshold, which rows that match at
// full width always have), then row by row at full width, in `order` when
// one is given (offsets from the first row).
bool rowsRepeat(const Signature& a, int ia, const Signature& b, int ib, int n,
                const std::vector<int>* order = nullptr) {
    const std::uint64_t limit = kThresholdPerRow * std::uint64_t(n);
    std::uint64_t sum = 0;
    for (int j = 0; j < n; ++j) {
        sum += rowDifference(a.row(ia + j), b.row(ib + j));
        if (sum > limit) return false;
    }
    if (order)
        return std::all_of(order->begin(), order->end(),
                           [&](int j) { return rowsMatch(a, ia + j, b, ib + j); });
    for (int j = 0; j < n; ++j)
        if (!rowsMatch(a, ia + j, b, ib + j)) return false;
    return true;
}

// The rows at the top of B, n of them, appear somewhere in A or in B besides
// the bottom of A: a block that repeats within the frames (a rule with blank
// rows around it, the lower part of any line of text) tells nothing about
// where B lies.
bool appearsElsewhere(const Signature& a, const Signature& b, int n) {
    // Rows with content first: on a blank background most places differ
    // there, and the blank rows before them need not be read.
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) order[std::size_t(j)] = j;
    std::stable_partition(order.begin(), order.end(), [&](int j) { return !rowIsUniform(b, j); });
    for (int o = 0; o + n < a.height; ++o)
        if (rowsRepeat(a, o, b, 0, n, &order)) return true;
    for (int o = 1; o + n <= b.height; ++o)
        if (rowsRepeat(b, o, b, 0, n, &order)) return true;
    return false;
}

// An overlap of fewer rows than the least overlap the signatures search:
// the content scrolled by nearly a whole frame. So few rows look alike by
// chance far more often, so such an overlap is taken only when full rows
// prove it: the largest whose rows all match at full width is taken when
// kProofRows of them hold content and they appear nowhere else in the two
// frames. (A smaller overlap that matches too repeats rows found within this
// one, which proves nothing.) 0 when none is proven.
int provenSmallOverlap(const Signature& a, const Signature& b) {
    const int largest = std::min({leastOverlap(a, b) - 1, a.height - 1, b.height});
    for (int n = largest; n >= kProofRows; --n) {
        if (!rowsRepeat(a, a.height - n, b, 0, n)) continue;
        return holdsContent(b, 0, n) && !appearsElsewhere(a, b, n) ? n : 0;
    }
    return 0;
}

// The overlap that full rows confirm among `candidates` (most alike by their
// signatures first), or 0 when none does. A candidate is confirmed when at
// most a quarter of its rows with content differ: a few changed rows (a
// blinking caret, a hover) are allowed, while rows that only looked alike in
// the sampled columns differ nearly all. Rows blank in both frames confirm
// nothing, so an overlap of blank rows alone is taken only when it covers
// the whole new frame (a repeat that adds nothing).
int confirmAtFullWidth(const Signature& a, const Signature& b, std::vector<Candidate> candidates) {
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
        if (scoresLower(x, y)) return true;
        if (scoresLower(y, x)) return false;
        return x.n > y.n;
    });
    std::optional<FullComparison> best;
    for (const Candidate& candidate : candidates) {
        const int n = candidate.n;
        // Once an exact match is found, only a larger one can beat it.
        if (best && best->exact() && n < best->n) continue;
        const FullComparison c = compareFullRows(a, b, n, best ? &*best : nullptr);
        if (!c.complete) continue;
        if (c.content == 0) {
            // The new frame, all of it, repeats blank rows: it adds nothing.
            if (n == b.height) return n;
            continue;
        }
        if (c.differing * 4 > c.content) continue;
        if (!holdsContent(a, a.height - n, n)) continue;
        if (!best || fitsBetter(c, *best) || (!fitsBetter(*best, c) && n > best->n)) best = c;
    }
    return best ? best->n : 0;
}

// The number of rows at the bottom of A that repeat at the top of B; 0 when no
// candidate is close enough. Every candidate is scored by the mean sample
// difference of its rows (every second row); of equal scores the larger
// overlap wins. The full height is a candidate too: a frame taken without
// scrolling in between then matches entirely and adds nothing, instead of
// being stacked below again when no shorter overlap matches.
//
// Where the signatures cannot decide - several candidates score within a
// hair of the best, or the best is no near-exact match - those candidates
// are compared on full rows at full width, and the one that matches is
// taken; when none does, there is no overlap.
int searchedOverlap(const Signature& a, const Signature& b) {
    // The best so far, and the candidates within the tie margin of it.
    std::optional<Candidate> best;
    std::vector<Candidate> near;
    scoreCandidates(a, b, [&](const Candidate& c) {
        if (!best || scoresLower(c, *best)) best = c;
        near.push_back(c);
        // Later candidates matter only within the tie margin of the best.
        return std::min(kThresholdPerRow, best->sum / best->rows + kTieMarginPerRow + 1);
    });
    if (!best) return 0;

    const auto withinMargin = [&](const Candidate& c) {
        return c.sum * best->rows <= (best->sum + kTieMarginPerRow * best->rows) * c.rows;
    };
    std::vector<Candidate> ties;
    std::copy_if(near.begin(), near.end(), std::back_inserter(ties), withinMargin);
    const bool nearExact = best->sum <= kTieMarginPerRow * best->rows;
    // Pixels that could not be read (an all-black signature) leave the
    // signatures' answer.
    if (a.pixels.isNull() || b.pixels.isNull()) return best->n;
    if (ties.size() <= 1 && nearExact) {
        // One clear answer; its rows may still differ outside the sampled
        // columns (labels that differ only in their numbers at the left).
        // Blank rows alone prove nothing (unless they are the whole frame).
        const FullComparison c = compareFullRows(a, b, best->n, nullptr);
        if (c.complete && c.differing * 4 <= c.content && (c.content > 0 || best->n == b.height))
            return best->n;
    }
    return confirmAtFullWidth(a, b, std::move(ties));
}

// The overlap of A and B: the searched one, else a small one that full rows
// prove.
int bestOverlap(const Signature& a, const Signature& b) {
    if (const int n = searchedOverlap(a, b); n > 0) return n;
    if (a.pixels.isNull() || b.pixels.isNull()) return 0;
    return provenSmallOverlap(a, b);
}

// The rows at the top and at the bottom that two frames of one size show
// alike where they are: what does not scroll with the content (a terminal's
// padding, a header, a status line). Content that happens to look alike at
// the same place counts too; that is harmless, as the rows in common beyond
// it show the same content again. Each band is at most a quarter of the
// height, so that the rows between them always say how far the content
// moved.
struct Bands {
    int top = 0;
    int bottom = 0;
};

Bands fixedBands(const Signature& a, const Signature& b) {
    if (a.height != b.height || a.pixels.isNull() || b.pixels.isNull() ||
        a.pixels.width() != b.pixels.width())
        return {};
    const int most = a.height / 4;
    Bands bands;
    while (bands.top < most && rowsMatch(a, bands.top, b, bands.top)) ++bands.top;
    while (bands.bottom < most && rowsMatch(a, a.height - 1 - bands.bottom, b, a.height - 1 - bands.bottom))
        ++bands.bottom;
    return bands;
}

// The rows of a frame between its fixed bands.
Signature between(const Signature& s, const Bands& bands) {
    Signature view = s;
    view.first = s.first + bands.top;
    view.height = s.height - bands.top - bands.bottom;
    return view;
}

// How the rows of candidate n compare at full width: whether those with
// content mostly match, and those that differ lie together.
bool partChanged(const Signature& a, const Signature& b, int n) {
    const int i = a.height - n;
    const int width = std::min(a.pixels.width(), b.pixels.width());
    const bool opaqueA = a.pixels.format() == QImage::Format_RGB32;
    const bool opaqueB = b.pixels.format() == QImage::Format_RGB32;
    const bool bytewise = a.pixels.width() == b.pixels.width() && a.pixels.format() == b.pixels.format();
    int alike = 0, different = 0, firstDifferent = -1, lastDifferent = -1;
    for (int j = 0; j < n; ++j) {
        // More rows differ than could still match.
        if (different > alike + (n - j)) return false;
        if (bytewise && std::memcmp(a.line(i + j), b.line(j), std::size_t(width) * sizeof(QRgb)) == 0) {
            alike += rowIsUniform(a, i + j) ? 0 : 1;
            continue;
        }
        const RowComparison row = compareRow(a.line(i + j), opaqueA, b.line(j), opaqueB, width);
        if (row.kind == RowComparison::different) {
            ++different;
            if (firstDifferent < 0) firstDifferent = j;
            lastDifferent = j;
        } else if (row.kind == RowComparison::alike && !rowIsUniform(a, i + j)) {
            ++alike;
        }
    }
    // What changed is one part of the region: rows that differ all over it
    // are lines of another place that look alike.
    const bool together = different == 0 || lastDifferent - firstDifferent + 1 <= 2 * different;
    return alike >= kProofRows && alike >= different && together;
}

// Whether the content did scroll by less than half a frame while part of
// the region changed meanwhile (an animation, a panel that redraws), so that
// no overlap could be confirmed: at an overlap of at least half a frame on
// which at least half of the rows with content look alike by their
// signatures, the rows with content that match at full width are at least as
// many as those that differ, and those lie together. Look-alike lines of
// another place on the page differ at full width in nearly every row with
// content. Scrolling back would not mend such a frame.
bool changedInPlace(const Signature& a, const Signature& b) {
    if (a.pixels.isNull() || b.pixels.isNull()) return false;
    const int ha = a.height, hb = b.height;
    const int least = leastOverlap(a, b);
    // Rows whose samples are all one grey look alike anywhere.
    std::vector<char> flat(std::size_t(ha), 0);
    for (int r = 0; r < ha; ++r) {
        const std::uint8_t* row = a.row(r);
        flat[std::size_t(r)] =
            std::all_of(row, row + kSamplesPerRow, [&](std::uint8_t v) { return v == row[0]; });
    }
    // The candidates on which at least half of the rows with content look
    // alike, of half a frame at least: repeated rows of a page (rules, the
    // same switch in every row) match in small overlaps far more often.
    std::vector<std::pair<int, int>> candidates;  // rows alike, n
    for (int i = 0; i <= std::min(ha - least, ha / 2); ++i) {
        const int n = ha - i;
        if (n > hb) continue;
        int compared = 0, alike = 0;
        for (int j = 0; j < n; j += 2) {
            if (flat[std::size_t(i + j)]) continue;
            ++compared;
            alike += rowDifference(a.row(i + j), b.row(j)) <= kThresholdPerRow;
        }
        if (alike > 0 && alike * 2 >= compared) candidates.emplace_back(alike, n);
    }
    // Lines that differ only in a few sampled columns (their numbers) look
    // alike at every whole-line shift: the few most alike are compared at
    // full width.
    constexpr std::size_t kCompared = 8;
    const std::size_t count = std::min(candidates.size(), kCompared);
    std::partial_sort(candidates.begin(), candidates.begin() + std::ptrdiff_t(count), candidates.end(),
                      std::greater<>());
    for (std::size_t k = 0; k < count; ++k)
        if (partChanged(a, b, candidates[k].second)) return true;
    return false;
}

// An overlap whose last rows in the previous frame changed: a status line
// at the bottom of the region that reads otherwise once the content
// scrolled (a pager's file name that gives way to its prompt), a shadow
// that fades. The rows at the top of B, a probe of the least overlap, are
// found once in A at full width; the rows after them repeat A's down to a
// tail of at most an eighth of A's height, which B covers; the rows repeated
// must confirm the overlap as any other (see compareFullRows).
struct TailedOverlap {
    int n = 0;     // rows of A, above the tail, that B repeats
    int tail = 0;  // A's last rows, which B covers
};

std::optional<TailedOverlap> overlapAboveATail(const Signature& a, const Signature& b) {
    if (a.pixels.isNull() || b.pixels.isNull()) return std::nullopt;
    const int probe = std::max(leastOverlap(a, b), kProofRows);
    const int most = a.height / 8;
    if (probe > b.height || probe + 1 > a.height || !holdsContent(b, 0, probe)) return std::nullopt;
    std::optional<int> at;
    for (int o = 0; o + probe <= a.height; ++o) {
        if (!rowsRepeat(a, o, b, 0, probe)) continue;
        if (at) return std::nullopt;  // found twice: it proves nothing
        at = o;
    }
    if (!at) return std::nullopt;
    // The rows after the probe repeat A's up to the last that matches.
    int end = probe;
    for (int j = probe; *at + j < a.height && j < b.height; ++j)
        if (rowsMatch(a, *at + j, b, j)) end = j + 1;
    const int tail = a.height - *at - end;
    if (tail <= 0 || tail > most) return std::nullopt;
    Signature above = a;
    above.height = a.height - tail;
    const FullComparison c = compareFullRows(above, b, end, nullptr);
    if (!c.complete || c.differing * 4 > c.content) return std::nullopt;
    return TailedOverlap{end, tail};
}

// What stitching `next` right after `previous` does with it, the rows of
// `bands` left out of the search.
ScrollingStitcher::Join joinWithin(const Signature& previous, const Signature& next, const Bands& bands) {
    const bool banded = bands.top > 0 || bands.bottom > 0;
    const Signature a = banded ? between(previous, bands) : Signature{};
    const Signature b = banded ? between(next, bands) : Signature{};
    const Signature& p = banded ? a : previous;
    const Signature& n = banded ? b : next;

    const int overlap = bestOverlap(p, n);
    if (overlap == 0) {
        if (const std::optional<TailedOverlap> t = overlapAboveATail(p, n)) {
            const int added = n.height - t->n - t->tail;
            if (added >= kMinimumAddedRows)
                return {ScrollingStitcher::Join::below, added, bands.top, bands.bottom + t->tail};
        }
    }
    if (overlap == 0 && bestOverlap(n, p) > 0) return {ScrollingStitcher::Join::scrolledBack, 0};
    const int added = n.height - overlap;
    // An empty previous frame has no rows to repeat.
    if (overlap == 0 && previous.height > 0 && next.height >= kMinimumAddedRows) {
        const auto kind =
            changedInPlace(p, n) ? ScrollingStitcher::Join::changed : ScrollingStitcher::Join::noOverlap;
        return {kind, next.height};
    }
    if (added < kMinimumAddedRows) return {ScrollingStitcher::Join::nothingNew, added};
    return {ScrollingStitcher::Join::below, added, bands.top, bands.bottom};
}

// What stitching `next` right after `previous` does with it. The rows that
// stay where they are on the screen are no part of the search: laid over
// the content they would seem to differ from it, and a frame drawn from its
// own top would cover the last rows above the seam with them. Where the
// rows between them find no place, the whole frames are searched, in case
// the bands were content that only looked alike.
ScrollingStitcher::Join joinOf(const Signature& previous, const Signature& next) {
    const Bands bands = fixedBands(previous, next);
    const ScrollingStitcher::Join j = joinWithin(previous, next, bands);
    if ((bands.top == 0 && bands.bottom == 0) || j.kind == ScrollingStitcher::Join::below ||
        j.kind == ScrollingStitcher::Join::nothingNew)
        return j;
    const ScrollingStitcher::Join whole = joinWithin(previous, next, {});
    return whole.kind == ScrollingStitcher::Join::below || whole.kind == ScrollingStitcher::Join::nothingNew
               ? whole
               : j;
}

// A frame's rows `from` ... `to` - 1 drawn with its top row at canvas row
// `top`: the rows it shares with the frames before and after it as fixed
// bands are drawn once, from the first frame at the top and from the last at
// the bottom, never over content.
struct Placement {
    const QImage* image;
    int top;
    int from = 0;
    int to = 0;
};

// Captures are opaque and as wide as the canvas: rows can be copied as they
// are, each canvas row from the last frame that covers it.
bool allOpaqueOfWidth(const std::vector<Placement>& placements, int width) {
    return std::all_of(placements.begin(), placements.end(), [width](const Placement& p) {
        return p.image->format() == QImage::Format_RGB32 && p.image->width() == width;
    });
}

void copyRows(const std::vector<Placement>& placements, QImage& canvas) {
    const int width = canvas.width();
    for (std::size_t k = 0; k < placements.size(); ++k) {
        const Placement& p = placements[k];
        const int end =
            k + 1 < placements.size() ? placements[k + 1].top + placements[k + 1].from : p.top + p.to;
        for (int row = p.top + p.from; row < end; ++row) {
            const auto* from = reinterpret_cast<const QRgb*>(p.image->constScanLine(row - p.top));
            auto* to = reinterpret_cast<QRgb*>(canvas.scanLine(row));
            // The unused byte of an RGB32 pixel need not be set; here it is opaque.
            for (int x = 0; x < width; ++x) to[x] = from[x] | 0xff000000u;
        }
    }
}

// Every frame at its pixel size, whatever its device pixel ratio says, later
// frames over earlier ones; what no frame covers stays transparent.
bool paint(const std::vector<Placement>& placements, QImage& canvas) {
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    if (!painter.isActive()) return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Placement& p : placements) {
        const QRect pixels(0, p.from, p.image->width(), p.to - p.from);
        painter.drawImage(pixels.translated(0, p.top), *p.image, pixels);
    }
    return true;
}

}  // namespace

Join join(const QImage& previous, const QImage& next) {
    return joinOf(signatureOf(previous), signatureOf(next));
}

bool scrolledBack(const QImage& previous, const QImage& next) {
    return join(previous, next).kind == Join::scrolledBack;
}

int heightLimit(int width) {
    if (width <= 0) return 24000;
    if (width > 20000) return 2000;
    return std::min(40'000'000 / width, 24000);
}

std::optional<Result> stitch(const std::vector<QImage>& frames, ImageBufferPool* pool) {
    if (frames.empty()) return std::nullopt;
    if (frames.size() == 1) return Result{frames.front(), 1};

    const int width = frames.front().width();
    const int limit = heightLimit(width);

    std::vector<Placement> placements{{&frames.front(), 0, 0, frames.front().height()}};
    int total = frames.front().height();
    int count = 1;
    Signature previous = signatureOf(frames.front());

    for (std::size_t f = 1; f < frames.size(); ++f) {
        const QImage& frame = frames[f];
        Signature next = signatureOf(frame);
        const Join j = joinOf(previous, next);
        if (j.kind == Join::scrolledBack) return std::nullopt;
        if (j.kind == Join::nothingNew) {
            previous = std::move(next);
            continue;
        }
        const int overlap = frame.height() - j.addedRows;
        const int top = total - overlap;
        if (top + frame.height() > limit) break;
        Placement& last = placements.back();
        last.to = std::min(last.to, last.image->height() - j.fixedBottom);
        placements.push_back({&frame, top, j.fixedTop, frame.height()});
        total = top + frame.height();
        ++count;
        previous = std::move(next);
    }

    if (total <= 0 || width <= 0) return std::nullopt;
    QImage canvas = ImageBufferPool::make(pool, QSize(width, total), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return std::nullopt;
    canvas.setColorSpace(QColorSpace::SRgb);
    if (allOpaqueOfWidth(placements, width))
        copyRows(placements, canvas);
    else if (!paint(placements, canvas))
        return std::nullopt;
    return Result{std::move(canvas), count};
}

}  // namespace tolva::ScrollingStitcher
