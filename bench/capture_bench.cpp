// Capture speed on a real X server. Run it under the X11 harness, e.g.
//   tests/x11/run-under-x.sh --layout side -- build/test/bench/capture_bench
// and at the sizes that matter most with --layout qhd (one 2560x1440
// monitor) and --layout twin-4k (two 3840x2160 monitors).
// Each measure runs beside its baselines: every display read with MIT-SHM
// against plain GetImage and against the same read into reused buffers; a
// pass with a toast of ours up (only its area composed) against one where
// ours cover most of a monitor (the whole monitor composed). The way from the
// shortcut to the overlay on screen is bench/snip_bench, on the real program.
#include <memory>
#include <optional>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "bench_main.h"
#include "core/image_buffer_pool.h"
#include "platform/x11/x11_screen_grabber.h"

namespace tolva {
namespace {

void captureAllDisplays(benchmark::State& state, bool shm) {
    X11ScreenGrabber grabber;
    grabber.setSharedMemoryEnabled(shm);
    std::int64_t pixels = 0;
    for (auto _ : state) {
        GrabOutcome out = grabber.grabMonitors({});
        if (out.images.empty()) {
            state.SkipWithError("nothing captured");
            return;
        }
        for (const auto& g : out.images) pixels += std::int64_t(g.image.width()) * g.image.height();
        benchmark::DoNotOptimize(out);
    }
    state.counters["Mpixel/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}

void BM_CaptureAllDisplays_SharedMemory(benchmark::State& state) { captureAllDisplays(state, true); }
void BM_CaptureAllDisplays_PlainGetImage(benchmark::State& state) { captureAllDisplays(state, false); }
BENCHMARK(BM_CaptureAllDisplays_PlainGetImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureAllDisplays_SharedMemory)->Unit(benchmark::kMillisecond);

// The same pass with the program's buffer pool: each image lands in the
// buffer the last one left, instead of memory that has to be faulted in.
void BM_CaptureAllDisplays_SharedMemoryReusedBuffers(benchmark::State& state) {
    ImageBufferPool pool;
    X11ScreenGrabber grabber(nullptr, &pool);
    for (auto _ : state) {
        GrabOutcome out = grabber.grabMonitors({});
        if (out.images.empty()) {
            state.SkipWithError("nothing captured");
            return;
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_CaptureAllDisplays_SharedMemoryReusedBuffers)->Unit(benchmark::kMillisecond);

// A window of ours of `size` at the top left of the first monitor, shown
// and exposed; the grab must leave it out.
std::unique_ptr<QWidget> ownWindow(QSize size) {
    auto w = std::make_unique<QWidget>(nullptr,
                                       Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    w->setGeometry(QRect(QPoint(40, 40), size));
    w->setStyleSheet(QStringLiteral("background: #c03030"));
    w->show();
    while (!w->windowHandle() || !w->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return w;
}

void captureAround(benchmark::State& state, QSize size) {
    ImageBufferPool pool;
    X11ScreenGrabber grabber(nullptr, &pool);
    const std::unique_ptr<QWidget> window = ownWindow(size);
    GrabRequest request;
    request.ownWindows = {std::uint32_t(window->winId())};
    for (auto _ : state) {
        GrabOutcome out = grabber.grabMonitors(request);
        if (out.images.empty()) {
            state.SkipWithError("nothing captured");
            return;
        }
        benchmark::DoNotOptimize(out);
    }
}

// With the "Capturing…" toast up: only its own area is composed.
void BM_CaptureAllDisplays_ToastUp(benchmark::State& state) { captureAround(state, QSize(320, 44)); }
BENCHMARK(BM_CaptureAllDisplays_ToastUp)->Unit(benchmark::kMillisecond);

// A window of ours over most of the first monitor: the whole monitor is
// composed (what every snip paid while its toast was up).
void BM_CaptureAllDisplays_MostlyCoveredByOurs(benchmark::State& state) {
    const QSize monitor = QGuiApplication::primaryScreen()->geometry().size();
    captureAround(state, QSize(monitor.width() * 9 / 10, monitor.height() * 9 / 10));
}
BENCHMARK(BM_CaptureAllDisplays_MostlyCoveredByOurs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tolva

int main(int argc, char** argv) { return bench::runOnXServer(argc, argv); }
