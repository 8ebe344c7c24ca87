// Start-up of the real program on a real X server. Run it under the X11
// harness, e.g.
//   tests/x11/run-under-x.sh --layout single -- build/test/bench/startup_bench
// It measures launch → "Started" (the composition root built, the tray icon
// installed, shortcuts registered) beside the baseline of the same binary
// answering --version (process start and linking only), and reports the
// resident memory once the program has been idle for a second.
#include <csignal>

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "bench_main.h"
#include "program_launch.h"

namespace {

void BM_LaunchToStarted(benchmark::State& state) {
    long rss = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        QProcess p;
        p.setProcessEnvironment(bench::isolatedEnvironment(home));
        p.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer timer;
        timer.start();
        p.start(bench::programPath(), {});
        const bool started = bench::waitUntilStarted(p);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!started) {
            state.SkipWithError("the program did not start");
            return;
        }
        state.SetIterationTime(seconds);
        state.PauseTiming();
        QThread::sleep(1);
        rss = bench::residentKilobytes(p.processId());
        ::kill(pid_t(p.processId()), SIGTERM);
        p.waitForFinished(3000);
        state.ResumeTiming();
    }
    state.counters["idle_RSS_MB"] = double(rss) / 1024.0;
}

void BM_Baseline_LaunchVersionOnly(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir home;
        QProcess p;
        p.setProcessEnvironment(bench::isolatedEnvironment(home));
        QElapsedTimer timer;
        timer.start();
        p.start(bench::programPath(), {"--version"});
        p.waitForFinished(10000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

BENCHMARK(BM_LaunchToStarted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Baseline_LaunchVersionOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return bench::runWithoutWindows(argc, argv); }
