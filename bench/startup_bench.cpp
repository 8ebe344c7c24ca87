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

namespace {

QString binary() {
    const QString dir = qEnvironmentVariable("TOLVA_BUILD_DIR");
    return (dir.isEmpty() ? QCoreApplication::applicationDirPath() + "/.." : dir) + "/src/tarnwick";
}

// A private home for every launch, so that no earlier instance or stored
// state is found.
QProcessEnvironment isolated(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("QT_LOGGING_RULES", "com.brellin.tarnwick.app=true");
    return env;
}

long residentKilobytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void BM_LaunchToStarted(benchmark::State& state) {
    long rss = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        QProcess p;
        p.setProcessEnvironment(isolated(home));
        p.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer timer;
        timer.start();
        p.start(binary(), {});
        QByteArray out;
        while (!out.contains("Started Tarnwick") && timer.elapsed() < 10000) {
            p.waitForReadyRead(5);
            out += p.readAll();
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!out.contains("Started Tarnwick")) {
            state.SkipWithError("the program did not start");
            return;
        }
        state.SetIterationTime(seconds);
        state.PauseTiming();
        QThread::sleep(1);
        rss = residentKilobytes(p.processId());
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
        p.setProcessEnvironment(isolated(home));
        QElapsedTimer timer;
        timer.start();
        p.start(binary(), {"--version"});
        p.waitForFinished(10000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

BENCHMARK(BM_LaunchToStarted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Baseline_LaunchVersionOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
