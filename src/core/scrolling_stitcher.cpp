#include "core/scrolling_stitcher.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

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

// 48 grey samples per row, taken from the middle 70 % of the width so that
// scroll bars and fixed side panels at the edges do not count.
struct Signature {
    int height = 0;
    std::vector<std::uint8_t> samples;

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
    return s;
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

// The number of rows at the bottom of A that repeat at the top of B; 0 when no
// candidate is close enough. Every candidate is scored by the mean sample
// difference of its rows (every second row); of equal scores the larger
// overlap wins. The full height is a candidate too: a frame taken without
// scrolling in between then matches entirely and adds nothing, instead of
// being stacked below again when no shorter overlap matches.
//
// A candidate's sum only grows row by row, so its comparison stops as soon as
// the sum is past the best score so far or past the match threshold: the
// answer is the exhaustive search's, while content that does not match (most
// candidates) is left after a few rows. Scores are compared as exact integer
// fractions.
int bestOverlap(const Signature& a, const Signature& b) {
    const int ha = a.height, hb = b.height;
    const int m = std::min(ha, hb);
    const int minimumOverlap = m < 8 ? 1 : std::min(m / 8, 40);
    if (ha - minimumOverlap <= 0) return 0;

    // Over the threshold: sum > kMatchThreshold * samples of the rows
    // compared (the threshold is a whole number of sample steps).
    static_assert(kMatchThreshold == double(int(kMatchThreshold)));
    constexpr std::uint64_t kThresholdPerRow = std::uint64_t(kMatchThreshold) * kSamplesPerRow;
    std::uint64_t bestSum = 0, bestRows = 0;  // no best yet while bestRows is 0
    int bestN = 0;
    for (int i = 0; i <= ha - minimumOverlap; ++i) {
        const int n = ha - i;
        if (n > hb) continue;
        const std::uint64_t rows = std::uint64_t(n + 1) / 2;
        // The sum past which this candidate can no longer be the answer.
        std::uint64_t limit = kThresholdPerRow * rows;
        if (bestRows > 0) limit = std::min(limit, bestSum * rows / bestRows);
        std::uint64_t sum = 0;
        bool over = false;
        for (int j = 0; j < n; j += 2) {
            sum += rowDifference(a.row(i + j), b.row(j));
            if (sum > limit) {
                over = true;
                break;
            }
        }
        // sum/rows < bestSum/bestRows, exactly.
        if (over || (bestRows > 0 && sum * bestRows >= bestSum * rows)) continue;
        bestSum = sum;
        bestRows = rows;
        bestN = n;
    }
    return bestN;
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

bool scrolledBack(const Signature& previous, const Signature& next) {
    return bestOverlap(previous, next) == 0 && bestOverlap(next, previous) > 0;
}

}  // namespace

bool scrolledBack(const QImage& previous, const QImage& next) {
    return scrolledBack(signatureOf(previous), signatureOf(next));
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

    std::vector<Placement> placements{{&frames.front(), 0}};
    int total = frames.front().height();
    int count = 1;
    Signature previous = signatureOf(frames.front());

    for (std::size_t f = 1; f < frames.size(); ++f) {
        const QImage& frame = frames[f];
        Signature next = signatureOf(frame);
        const int overlap = bestOverlap(previous, next);
        if (overlap == 0 && bestOverlap(next, previous) > 0) return std::nullopt;
        const int added = frame.height() - overlap;
        if (added < kMinimumAddedRows) {
            previous = std::move(next);
            continue;
        }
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
    return Result{std::move(canvas), count};
}

}  // namespace tolva::ScrollingStitcher
