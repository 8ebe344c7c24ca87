// Cutting a selection out of a frozen 5K capture (5120 × 2880 pixels of a
// 2560 × 1440 point display at scale 2), beside a plain QImage::copy of the
// same pixels as the baseline. Target: under 10 ms for a full-display cut.
#include <benchmark/benchmark.h>
#include <QImage>

#include "core/snip_geometry.h"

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
    for (auto _ : state) {
        QImage cut = image.copy(0, 0, 5120, 2880);
        benchmark::DoNotOptimize(cut.constBits());
    }
}
BENCHMARK(BM_BaselineCopy)->Unit(benchmark::kMillisecond);

void BM_CropWholeDisplay(benchmark::State& state) {
    const QImage& image = capture();
    for (auto _ : state) {
        auto cut = tolva::SnipGeometry::crop(image, tolva::Rect(-10, -10, 3000, 2000), kDisplay);
        benchmark::DoNotOptimize(cut->constBits());
    }
}
BENCHMARK(BM_CropWholeDisplay)->Unit(benchmark::kMicrosecond);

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
