// Live pins on a real X server. Run it under the X11 harness, e.g.
//   tests/x11/run-under-x.sh --layout single -- build/test/bench/live_refresh_bench
// One refresh of an 800x600 region (request → cropped frame on the GUI
// thread) beside the baseline of capturing the whole display it lies on, and
// the CPU time a live pin costs at its default rate of one refresh a second.
#include <memory>

#include <sys/resource.h>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "bench_main.h"
#include "capture/screen_capture_service.h"
#include "pins/live_pin_refresher.h"
#include "platform/qt_display_list.h"
#include "platform/qt_scheduler.h"
#include "platform/x11/x11_screen_grabber.h"

namespace tolva {
namespace {

struct Service {
    QtDisplayList displays;
    ScreenCaptureService capture{std::make_shared<X11ScreenGrabber>(), displays, [] { return false; }};
    QObject receiver;

    std::optional<LivePinSource> region() const {
        const auto all = displays.displays();
        if (all.empty()) return std::nullopt;
        const DisplayGeometry& d = all.front();
        return LivePinSource::region(d, Rect(d.frame.origin.x + 100, d.frame.origin.y + 100, 800, 600));
    }
};

template <typename Start>
bool waitForAnswer(Start start) {
    bool answered = false, ok = false;
    start([&](bool success) {
        answered = true;
        ok = success;
    });
    while (!answered) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return ok;
}

void BM_LiveRefresh_Region800x600(benchmark::State& state) {
    Service s;
    const auto source = s.region();
    if (!source) return state.SkipWithError("no display");
    for (auto _ : state) {
        const bool ok = waitForAnswer([&](auto done) {
            s.capture.captureLiveFrame(*source, &s.receiver,
                                       [done](CaptureResult<LiveCaptureFrame> r) { done(bool(r)); });
        });
        if (!ok) return state.SkipWithError("capture failed");
    }
}

void BM_Baseline_WholeDisplay(benchmark::State& state) {
    Service s;
    const auto source = s.region();
    if (!source) return state.SkipWithError("no display");
    const std::uint32_t id = source->asRegion()->display.id;
    for (auto _ : state) {
        const bool ok = waitForAnswer([&](auto done) {
            s.capture.captureDisplay(id, &s.receiver, [done](CaptureResult<DisplaySnapshot> r) { done(bool(r)); });
        });
        if (!ok) return state.SkipWithError("capture failed");
    }
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The share of one core a live pin takes, refreshing once a second for ten
// seconds (the frames go nowhere, so this is the capture and crop alone).
void BM_LivePinAtOneHertz_CpuShare(benchmark::State& state) {
    Service s;
    const auto source = s.region();
    if (!source) return state.SkipWithError("no display");
    QtScheduler scheduler;
    double share = 0;
    int frames = 0;
    for (auto _ : state) {
        LivePinRefresher::Pin pin;
        pin.applyFrame = [&](const LiveCaptureFrame&) { ++frames; };
        LivePinRefresher refresher(s.capture, *source, 1.0, scheduler, pin);
        const double cpuStart = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        refresher.start();
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        refresher.stop();
        share = (cpuSeconds() - cpuStart) / (double(wall.elapsed()) / 1000.0);
    }
    state.counters["cpu_percent"] = share * 100;
    state.counters["frames"] = frames;
}

BENCHMARK(BM_Baseline_WholeDisplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveRefresh_Region800x600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LivePinAtOneHertz_CpuShare)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace tolva

int main(int argc, char** argv) { return bench::runOnXServer(argc, argv); }
