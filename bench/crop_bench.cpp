// Cutting a selection out of a frozen 5K capture (5120 × 2880 pixels of a
// 2560 × 1440 point display at scale 2), beside a plain QImage::copy of the
// same pixels as the baseline. A cut owns a copy of just its pixels (it
// outlives the frozen capture), so the target is the copy itself: at most
// 1.15 × the baseline of the same run (counter `x_baseline`).
#include <benchmark/benchmark.h>
#include <QImage>

#include "core/snip_geometry.h"
#include "same_run_ratio.h"

namespace {

const QImage& capture() {
    static const QImage image = [] {
        QImage i(5120, 2880, QImage::Format_ARGB32_Premultiplied);
        i.fill(Qt::darkCyan);
        return i;
    }();
    return image;
}

const tolva::DisplayGeometry kDisplay{1, tolva::Rect(0, 0, 2560, 1440), tolva::Rect(0, 0, 2560, 1415), 2};

void BM_BaselineCopy(benchmark::State& state) {
    const QImage& image = capture();
    bench::runBaseline(state, "copy", [&] {
        QImage cut = image.copy(0, 0, 5120, 2880);
        benchmark::DoNotOptimize(cut.constBits());
    });
}
BENCHMARK(BM_BaselineCopy)->Unit(benchmark::kMillisecond);

void BM_CropWholeDisplay(benchmark::State& state) {
    const QImage& image = capture();
    bench::runAgainst(state, "copy", 1.15, [&] {
        auto cut = tolva::SnipGeometry::crop(image, tolva::Rect(-10, -10, 3000, 2000), kDisplay);
        benchmark::DoNotOptimize(cut->constBits());
    });
}
BENCHMARK(BM_CropWholeDisplay)->Unit(benchmark::kMillisecond);

void BM_CropRegion(benchmark::State& state) {
    const QImage& image = capture();
    for (auto _ : state) {
        auto cut = tolva::SnipGeometry::crop(image, tolva::Rect(100.25, 200.5, 800, 600), kDisplay);
        benchmark::DoNotOptimize(cut->constBits());
    }
}
BENCHMARK(BM_CropRegion)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
