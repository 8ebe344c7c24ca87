// Stitching a scrolling screenshot of 20 frames of 2560 × 1440 pixels, each
// scrolled 700 rows past the one before, the way the program does it (the
// canvas a buffer of its pool, reused from one stitch to the next), beside a
// baseline that only copies the same frames' rows to their known places in a
// new canvas (the copying no stitch can avoid), the two in turns
// (bench::runPaired). Target: the median stitch at most 1.15 × the median
// copy (counter `x_baseline`); the stitch into a fresh canvas is shown too.
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <QImage>

#include "core/image_buffer_pool.h"
#include "core/scrolling_stitcher.h"
#include "same_run_ratio.h"

namespace {

constexpr int kWidth = 2560;
constexpr int kFrameHeight = 1440;
constexpr int kFrames = 20;
constexpr int kStep = 700;

// Blocks of random colours: content that never repeats.
QImage page() {
    const int height = kFrameHeight + (kFrames - 1) * kStep;
    QImage image(kWidth, height, QImage::Format_RGB32);
    std::mt19937 rng(42);
    for (int y = 0; y < height; y += 6) {
        std::vector<QRgb> blocks(kWidth / 40 + 1);
        for (QRgb& b : blocks) b = qRgb(rng() % 256, rng() % 256, rng() % 256);
        for (int r = y; r < std::min(y + 6, height); ++r) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(r));
            for (int x = 0; x < kWidth; ++x) line[x] = blocks[x / 40];
        }
    }
    return image;
}

const std::vector<QImage>& frames() {
    static const std::vector<QImage> all = [] {
        const QImage p = page();
        std::vector<QImage> f;
        for (int i = 0; i < kFrames; ++i) f.push_back(p.copy(0, i * kStep, kWidth, kFrameHeight));
        return f;
    }();
    return all;
}

// The baseline and the stitch in turns (bench::runPaired).
void BM_Stitch20Frames2560x1440BesideRowCopy(benchmark::State& state) {
    const auto& f = frames();
    tolva::ImageBufferPool pool;
    bench::runPaired(
        state, "rows", 1.15,
        [&] {
            QImage canvas(kWidth, kFrameHeight + (kFrames - 1) * kStep, QImage::Format_ARGB32_Premultiplied);
            for (int i = 0; i < kFrames; ++i) {
                const int rows = i + 1 < kFrames ? kStep : kFrameHeight;
                for (int r = 0; r < rows; ++r)
                    std::memcpy(canvas.scanLine(i * kStep + r), f[i].constScanLine(r),
                                std::size_t(kWidth) * 4);
            }
            benchmark::DoNotOptimize(canvas.constBits());
        },
        [&] {
            auto result = tolva::ScrollingStitcher::stitch(f, &pool);
            if (!result || result->frameCount != kFrames)
                state.SkipWithError("stitch did not place every frame");
            benchmark::DoNotOptimize(result);
        });
}
BENCHMARK(BM_Stitch20Frames2560x1440BesideRowCopy)->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_Stitch20Frames2560x1440FreshCanvas(benchmark::State& state) {
    const auto& f = frames();
    for (auto _ : state) {
        auto result = tolva::ScrollingStitcher::stitch(f);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_Stitch20Frames2560x1440FreshCanvas)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
