// The screenshot editor's heaviest edits on a 5K screenshot (5120 × 2880
// pixels): the blur of the whole picture and of an 800 × 600 region, and a
// flood fill that covers every pixel, beside a plain QImage copy of the same
// picture as the baseline. Each edit already makes one full copy (the new
// picture); target: a whole-picture blur or fill under 25 baseline copies
// (bench::runPaired: the copy and the edit in turns, medians compared, the
// counter `x_baseline`), so it lands well inside half a second on the
// machine that runs the copy in 20 ms.
#include <benchmark/benchmark.h>
#include <QImage>

#include "same_run_ratio.h"
#include "screenshot/screenshot_image_edits.h"

namespace {

using tolva::ScreenshotImageEdits;

const QImage& screenshot() {
    static const QImage image = [] {
        QImage i(5120, 2880, QImage::Format_ARGB32_Premultiplied);
        i.fill(Qt::darkCyan);
        return i;
    }();
    return image;
}

void BM_BaselineCopy(benchmark::State& state) {
    const QImage& image = screenshot();
    for (auto _ : state) {
        QImage copy = image.copy();
        benchmark::DoNotOptimize(copy.constBits());
    }
}
BENCHMARK(BM_BaselineCopy)->Unit(benchmark::kMillisecond);

void copyOnce() {
    QImage copy = screenshot().copy();
    benchmark::DoNotOptimize(copy.constBits());
}

void BM_BlurWholePictureBesideCopy(benchmark::State& state) {
    const QImage& image = screenshot();
    bench::runPaired(state, "copy", 25, &copyOnce, [&] {
        auto edit =
            ScreenshotImageEdits::blur(image, QRectF(0, 0, 5120, 2880), &ScreenshotImageEdits::allocate);
        benchmark::DoNotOptimize(edit.image.constBits());
    });
}
BENCHMARK(BM_BlurWholePictureBesideCopy)->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_BlurRegion(benchmark::State& state) {
    const QImage& image = screenshot();
    for (auto _ : state) {
        auto edit =
            ScreenshotImageEdits::blur(image, QRectF(1000, 700, 800, 600), &ScreenshotImageEdits::allocate);
        benchmark::DoNotOptimize(edit.image.constBits());
    }
}
BENCHMARK(BM_BlurRegion)->Unit(benchmark::kMillisecond);

void BM_FillWholePictureBesideCopy(benchmark::State& state) {
    const QImage& image = screenshot();
    bench::runPaired(state, "copy", 25, &copyOnce, [&] {
        auto edit = ScreenshotImageEdits::floodFill(image, QPointF(2560, 1440), QColor(250, 40, 40),
                                                    &ScreenshotImageEdits::allocate);
        benchmark::DoNotOptimize(edit.image.constBits());
    });
}
BENCHMARK(BM_FillWholePictureBesideCopy)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
