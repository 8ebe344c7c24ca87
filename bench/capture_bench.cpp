// Capture speed on a real X server. Run it under the X11 harness, e.g.
//   tests/x11/run-under-x.sh --layout side -- build/test/bench/capture_bench
// and at the sizes that matter most with --layout qhd (one 2560x1440
// monitor) and --layout twin-4k (two 3840x2160 monitors).
// Each measure runs beside its baseline: every display read with MIT-SHM
// against plain GetImage, and the way from a capture request to the overlay
// on screen with either transfer.
#include <cstdio>
#include <memory>
#include <optional>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QWindow>

#include "capture/screen_capture_service.h"
#include "capture/selection_overlay_controller.h"
#include "common/selection_overlay_window.h"
#include "platform/qt_display_list.h"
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

// From the request to every overlay window mapped and exposed.
void requestToOverlay(benchmark::State& state, bool shm) {
    auto grabber = std::make_shared<X11ScreenGrabber>();
    grabber->setSharedMemoryEnabled(shm);
    QtDisplayList displays;
    ScreenCaptureService service(grabber, displays, [] { return false; });
    QObject receiver;
    for (auto _ : state) {
        std::unique_ptr<SelectionOverlayController> overlay;
        bool failed = false;
        service.captureDisplays(&receiver, [&](CaptureResult<std::vector<DisplaySnapshot>> r) {
            if (!r) {
                failed = true;
                return;
            }
            overlay = std::make_unique<SelectionOverlayController>(r.value(), false, displays);
            overlay->present();
        });
        const auto allExposed = [&] {
            if (!overlay) return false;
            for (SelectionOverlayWindow* w : overlay->windows())
                if (!w->windowHandle() || !w->windowHandle()->isExposed()) return false;
            return !overlay->windows().empty();
        };
        while (!failed && !allExposed()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (failed) {
            state.SkipWithError("capture failed");
            return;
        }
        state.PauseTiming();
        overlay.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_RequestToOverlayMapped_SharedMemory(benchmark::State& state) { requestToOverlay(state, true); }
void BM_RequestToOverlayMapped_PlainGetImage(benchmark::State& state) { requestToOverlay(state, false); }
BENCHMARK(BM_RequestToOverlayMapped_PlainGetImage)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RequestToOverlayMapped_SharedMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace tolva

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "capture_bench needs an X server (run it under tests/x11/run-under-x.sh)\n");
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
