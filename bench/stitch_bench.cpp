// Stitching a scrolling screenshot of 20 frames of 2560 × 1440 pixels, each
// scrolled 700 rows past the one before, the way the program does it, beside
// a baseline that only copies the same frames' rows to their known places
// (the copying no stitch can avoid), the two in turns (bench::runPaired).
// Both write into a fresh canvas of some 150 MB, faulted in as they go: so
// does a user's stitch, at the end of a scrolling capture, when the program's
// pool holds nothing that large (a capture's frames are a monitor's size,
// and a page stitched before stays with what shows it, or went back after
// the quiet spell). Target: the median stitch at most 1.5 × the median copy
// (counter `x_baseline`); the stitch into a canvas its pool kept from the
// one before is shown too.
//
// The same frames, and frames of a terminal's numbered lines scrolled by
// nearly a whole frame or past it (where small overlaps are searched and
// proven, or none is found), each stitched beside the stitcher as it was
// before small overlaps were searched (stitch_earlier_search.cpp), in turns.
// Target: at most 1.5 × the earlier stitch.
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "core/image_buffer_pool.h"
#include "core/scrolling_stitcher.h"
#include "same_run_ratio.h"
#include "stitch_earlier_search.h"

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

// The baseline and the stitch in turns (bench::runPaired), each into a
// fresh canvas.
void BM_Stitch20Frames2560x1440BesideRowCopy(benchmark::State& state) {
    const auto& f = frames();
    bench::runPaired(
        state, "rows", 1.5,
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
            auto result = tolva::ScrollingStitcher::stitch(f);
            if (!result || result->frameCount != kFrames)
                state.SkipWithError("stitch did not place every frame");
            benchmark::DoNotOptimize(result);
        });
}
BENCHMARK(BM_Stitch20Frames2560x1440BesideRowCopy)->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_Stitch20Frames2560x1440PooledCanvas(benchmark::State& state) {
    const auto& f = frames();
    tolva::ImageBufferPool pool;
    for (auto _ : state) {
        auto result = tolva::ScrollingStitcher::stitch(f, &pool);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_Stitch20Frames2560x1440PooledCanvas)->Unit(benchmark::kMillisecond);

void BM_Stitch20Frames2560x1440BesideEarlierSearch(benchmark::State& state) {
    const auto& f = frames();
    tolva::ImageBufferPool earlierPool, pool;
    bench::runPaired(
        state, "earlier search", 1.5,
        [&] { benchmark::DoNotOptimize(tolva::EarlierStitcher::stitch(f, &earlierPool)); },
        [&] { benchmark::DoNotOptimize(tolva::ScrollingStitcher::stitch(f, &pool)); });
}
BENCHMARK(BM_Stitch20Frames2560x1440BesideEarlierSearch)->Iterations(7)->Unit(benchmark::kMillisecond);

// A terminal 1200 pixels wide showing 18.5 of its lines of DejaVu Sans Mono
// (the lines differ only in their numbers, at the left edge), scrolled by
// 16, 17, 18 and 19 lines over and over: overlaps of 2.5, 1.5 and half a
// line, and none.
constexpr int kTerminalWidth = 1200;
constexpr int kLinePitch = 19;
constexpr int kTerminalHeight = 18 * kLinePitch + kLinePitch / 2;

const std::vector<QImage>& terminalFrames() {
    static const std::vector<QImage> all = [] {
        const int steps[] = {16, 17, 18, 19};
        constexpr int kTerminalFrames = 24;
        int lines = 19;
        for (int i = 1; i < kTerminalFrames; ++i) lines += steps[i % 4];
        QImage page(kTerminalWidth, lines * kLinePitch, QImage::Format_RGB32);
        page.fill(QColor(250, 250, 250));
        {
            QPainter p(&page);
            const int id = QFontDatabase::addApplicationFont(
                QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            QFont font(families.isEmpty() ? QStringLiteral("monospace") : families.first());
            font.setPixelSize(16);
            p.setFont(font);
            p.setPen(QColor(20, 20, 20));
            for (int n = 0; n < lines; ++n)
                p.drawText(4, n * kLinePitch + 15,
                           QStringLiteral("line %1 of the scrolling test, with some words and more words "
                                          "to fill the width of the terminal")
                               .arg(n + 1));
        }
        std::vector<QImage> f;
        int top = 0;
        for (int i = 0; i < kTerminalFrames; ++i) {
            if (i > 0) top += steps[i % 4];
            f.push_back(page.copy(0, top * kLinePitch, kTerminalWidth, kTerminalHeight));
        }
        return f;
    }();
    return all;
}

int terminalHeightStitched() {
    const int steps[] = {16, 17, 18, 19};
    int height = kTerminalHeight;
    for (int i = 1; i < int(terminalFrames().size()); ++i)
        height += steps[i % 4] < 19 ? steps[i % 4] * kLinePitch : kTerminalHeight;
    return height;
}

void BM_StitchTerminalFramesScrolledNearlyAFrameBesideEarlierSearch(benchmark::State& state) {
    const auto& f = terminalFrames();
    tolva::ImageBufferPool earlierPool, pool;
    bench::runPaired(
        state, "earlier search", 1.5,
        [&] { benchmark::DoNotOptimize(tolva::EarlierStitcher::stitch(f, &earlierPool)); },
        [&] {
            auto result = tolva::ScrollingStitcher::stitch(f, &pool);
            // Scrolls of 16 to 18 lines join, those of 19 go below in full.
            if (!result || result->image.height() != terminalHeightStitched())
                state.SkipWithError("stitch did not join the frames scrolled by nearly a frame");
            benchmark::DoNotOptimize(result);
        });
}
BENCHMARK(BM_StitchTerminalFramesScrolledNearlyAFrameBesideEarlierSearch)
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Text is set with Qt's fonts, which need an application, no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
