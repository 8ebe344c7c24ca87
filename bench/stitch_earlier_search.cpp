// The scrolling stitcher as it was before overlaps smaller than the least
// overlap were searched and proven, kept as stitch_bench's baseline: the
// same frames stitched by both, in turns.
#include "stitch_earlier_search.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>

#include <QColorSpace>
#include <QPainter>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolva::EarlierStitcher {

namespace {

// What stitching a frame right after another does with it.
struct Join {
    enum Kind { below, nothingNew, scrolledBack };
    Kind kind = below;
    int addedRows = 0;
};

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

// 48 grey samples per row, taken from the middle 70 % of the width so that
// scroll bars and fixed side panels at the edges do not count.
struct Signature {
    int height = 0;
    std::vector<std::uint8_t> samples;
    // The frame's pixels as premultiplied or opaque 32-bit rows, for the
    // full-width comparison.
    QImage pixels;
    // Whether each row is one colour throughout (1), or not (0), worked out
    // on first use (-1 until then): most joins never need it. Blank rows say
    // nothing about where an overlap lies.
    mutable std::vector<std::int8_t> uniform;

    const std::uint8_t* row(int r) const { return samples.data() + std::size_t(r) * kSamplesPerRow; }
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
    if (s.uniform.empty()) s.uniform.assign(std::size_t(s.height), -1);
    std::int8_t& known = s.uniform[std::size_t(r)];
    if (known < 0) {
        const auto* line = reinterpret_cast<const QRgb*>(s.pixels.constScanLine(r));
        const int w = s.pixels.width();
        bool same = true;
        if (s.pixels.format() == QImage::Format_RGB32) {
            const QRgb first = colourOf(line[0], true);
            for (int x = 1; x < w && same; ++x) same = colourOf(line[x], true) == first;
        } else {
            same = w < 2 || std::memcmp(line, line + 1, std::size_t(w - 1) * sizeof(QRgb)) == 0;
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
    // Rows with a pixel whose grey level is off by more than the tolerance.
    std::uint64_t differing = 0;
    // The grey-level differences of every pixel compared.
    std::uint64_t difference = 0;
    // Rows that are not blank in both frames alike.
    std::uint64_t content = 0;
    bool complete = false;
};

// x matches better than y: a smaller share of differing rows, then a smaller
// mean difference, then (the caller's order) the larger overlap.
bool fitsBetter(const FullComparison& x, const FullComparison& y) {
    if (x.differing * std::uint64_t(y.n) != y.differing * std::uint64_t(x.n))
        return x.differing * std::uint64_t(y.n) < y.differing * std::uint64_t(x.n);
    return x.difference * std::uint64_t(y.n) < y.difference * std::uint64_t(x.n);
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
    const bool bestIsExact = best && best->differing == 0 && best->difference == 0;
    const auto sameRow = [&](int j) {
        const auto* la = a.pixels.constScanLine(i + j);
        const auto* lb = b.pixels.constScanLine(j);
        // Two blank rows: one pixel tells.
        const std::int8_t ua = a.uniform.empty() ? -1 : a.uniform[std::size_t(i + j)];
        const std::int8_t ub = b.uniform.empty() ? -1 : b.uniform[std::size_t(j)];
        if (ua == 1 && ub == 1)
            return colourOf(*reinterpret_cast<const QRgb*>(la), opaqueA) ==
                   colourOf(*reinterpret_cast<const QRgb*>(lb), opaqueB);
        return bytewise && std::memcmp(la, lb, std::size_t(width) * sizeof(QRgb)) == 0;
    };
    // Rows blank in both frames alike are counted only as far as the verdict
    // needs.
    std::uint64_t unchangedContent = 0;
    const auto countContent = [&](int j) {
        if (rowIsUniform(a, i + j)) {
            if (b.uniform.empty()) b.uniform.assign(std::size_t(b.height), -1);
            b.uniform[std::size_t(j)] = 1;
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
        ++c.content;
        const auto* la = reinterpret_cast<const QRgb*>(a.pixels.constScanLine(i + j));
        const auto* lb = reinterpret_cast<const QRgb*>(b.pixels.constScanLine(j));
        // A row that differs is left at its first pixel off by more than the
        // tolerance; the differences within it are summed for the others.
        bool differs = false;
        std::uint64_t difference = 0;
        for (int x = 0; x < width && !differs; ++x) {
            const QRgb pa = colourOf(la[x], opaqueA), pb = colourOf(lb[x], opaqueB);
            if (pa == pb) continue;
            const int d =
                std::abs((qRed(pa) + qGreen(pa) + qBlue(pa)) / 3 - (qRed(pb) + qGreen(pb) + qBlue(pb)) / 3);
            difference += std::uint64_t(d);
            differs = d > kPixelTolerance;
        }
        if (bestIsExact && (differs || difference > 0)) return c;
        if (!differs) {
            c.difference += difference;
            continue;
        }
        ++c.differing;
        // Its share of differing rows only grows from here.
        if (c.differing * 4 > std::uint64_t(n)) return c;
        if (best && c.differing * std::uint64_t(best->n) > best->differing * std::uint64_t(n)) return c;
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
        if (best && best->differing == 0 && best->difference == 0 && n < best->n) continue;
        const FullComparison c = compareFullRows(a, b, n, best ? &*best : nullptr);
        if (!c.complete) continue;
        if (c.content == 0) {
            // The new frame, all of it, repeats blank rows: it adds nothing.
            if (n == b.height) return n;
            continue;
        }
        if (c.differing * 4 > c.content) continue;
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
int bestOverlap(const Signature& a, const Signature& b) {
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
    if (ties.size() <= 1 && nearExact) return best->n;
    // Pixels that could not be read (an all-black signature) leave the
    // signatures' answer.
    if (a.pixels.isNull() || b.pixels.isNull()) return best->n;
    return confirmAtFullWidth(a, b, std::move(ties));
}

// What stitching `next` right after `previous` does with it.
Join joinOf(const Signature& previous, const Signature& next) {
    const int overlap = bestOverlap(previous, next);
    if (overlap == 0 && bestOverlap(next, previous) > 0) return {Join::scrolledBack, 0};
    const int added = next.height - overlap;
    if (added < kMinimumAddedRows) return {Join::nothingNew, added};
    return {Join::below, added};
}

struct Placement {
    const QImage* image;
    int top;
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
        const int end = k + 1 < placements.size() ? placements[k + 1].top : canvas.height();
        for (int row = p.top; row < end; ++row) {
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
        const QRect pixels(0, 0, p.image->width(), p.image->height());
        painter.drawImage(pixels.translated(0, p.top), *p.image, pixels);
    }
    return true;
}

}  // namespace

std::optional<ScrollingStitcher::Result> stitch(const std::vector<QImage>& frames, ImageBufferPool* pool) {
    if (frames.empty()) return std::nullopt;
    if (frames.size() == 1) return ScrollingStitcher::Result{frames.front(), 1};

    const int width = frames.front().width();
    const int limit = ScrollingStitcher::heightLimit(width);

    std::vector<Placement> placements{{&frames.front(), 0}};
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
        placements.push_back({&frame, top});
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
    return ScrollingStitcher::Result{std::move(canvas), count};
}

}  // namespace tolva::EarlierStitcher
