// Start-up and idle memory of the real program on a real X server, beside a
// peer in the same run: a minimal Qt Widgets tray program
// (bench/peer/qt_widgets_peer), or the tray program whose command line
// TOLVA_STARTUP_PEER gives (started as is, and with --version). Run it under
// the X11 harness, e.g.
//   tests/x11/run-under-x.sh --layout single -- build/test/bench/startup_bench
// The benchmark is the desktop's system tray. Each round launches both, in
// turns (the one going first alternating), in private homes whose settings
// have the welcome tour done (so no window of the first start is open):
// `--version` (process start and linking), launch → tray icon docked (asked
// of the tray), launch → "Started" (composition root built, tray icon shown,
// shortcuts registered; ours and the minimal peer's), and the resident
// memory once the process has gone quiet. Medians are compared; the
// machine's load is stated before and after. Targets: `--version` within
// 1.5 × the peer's, idle RSS at most 32 MB.
#include <csignal>
#include <ctime>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include "bench_main.h"
#include "program_launch.h"
#include "same_run_ratio.h"
#include "tray_host.h"

namespace {

constexpr double kVersionLimit = 1.5;
constexpr double kIdleRssLimitMb = 32;

// The peer's command line, and the line it prints once started (none for a
// peer of the user's choice: its tray icon alone tells).
QStringList peerCommand() {
    const QString chosen = qEnvironmentVariable("TOLVA_STARTUP_PEER");
    if (!chosen.isEmpty()) return QProcess::splitCommand(chosen);
    return {QCoreApplication::applicationDirPath() + "/qt_widgets_peer"};
}
QByteArray peerMarker() { return qEnvironmentVariableIsEmpty("TOLVA_STARTUP_PEER") ? "Started peer" : ""; }

// Waits until the process has used no CPU for half a second (at most 10 s).
void waitUntilQuiet(qint64 pid) {
    QElapsedTimer timer;
    timer.start();
    double last = bench::cpuSeconds(pid);
    while (timer.elapsed() < 10000) {
        QThread::msleep(500);
        const double now = bench::cpuSeconds(pid);
        if (now == last) return;
        last = now;
    }
}

constexpr int kVersionRunsPerRound = 5;

struct Launch {
    std::vector<double> versionSeconds;
    double dockedSeconds = 0;
    double startedSeconds = 0;
    double idleRssMb = 0;
    bool ok = false;
};

Launch launch(bench::TrayHost& tray, const QStringList& command, const QByteArray& startedMarker) {
    Launch result;
    QTemporaryDir home;
    bench::seedFinishedTour(home);
    const QProcessEnvironment env = bench::isolatedEnvironment(home);
    const QString program = command.value(0);
    const QStringList arguments = command.mid(1);
    for (int i = 0; i < kVersionRunsPerRound; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        p.start(program, arguments + QStringList{QStringLiteral("--version")});
        if (!p.waitForFinished(10000) || p.exitCode() != 0) return result;
        result.versionSeconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    tray.drain();
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    p.start(program, arguments);
    result.dockedSeconds = tray.waitForDock(timer, 10000);
    QByteArray out;
    while (!startedMarker.isEmpty() && !out.contains(startedMarker) && timer.elapsed() < 10000) {
        p.waitForReadyRead(5);
        out += p.readAll();
    }
    result.startedSeconds = double(timer.nsecsElapsed()) / 1e9;
    if (result.dockedSeconds < 0 || !out.contains(startedMarker)) {
        p.kill();
        p.waitForFinished(3000);
        return result;
    }
    waitUntilQuiet(p.processId());
    result.idleRssMb = double(bench::residentKilobytes(p.processId())) / 1024.0;
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(3000);
    }
    result.ok = true;
    return result;
}

void BM_StartupBesideQtPeer(benchmark::State& state) {
    std::fprintf(stderr, "load average before: %s\n", qPrintable(bench::loadAverage()));
    bench::TrayHost tray;
    if (!tray.owns()) {
        state.SkipWithError("another system tray runs on this display");
        return;
    }
    const QStringList program{bench::programPath()};
    std::vector<double> version, peerVersion, docked, peerDocked, started, peerStarted, rss, peerRss;
    bool programFirst = true;
    for (auto _ : state) {
        Launch ours, peer;
        if (programFirst) ours = launch(tray, program, "Started Tarnwick");
        peer = launch(tray, peerCommand(), peerMarker());
        if (!programFirst) ours = launch(tray, program, "Started Tarnwick");
        programFirst = !programFirst;
        if (!ours.ok || !peer.ok) {
            state.SkipWithError(ours.ok ? "the peer did not start" : "the program did not start");
            return;
        }
        version.insert(version.end(), ours.versionSeconds.begin(), ours.versionSeconds.end());
        peerVersion.insert(peerVersion.end(), peer.versionSeconds.begin(), peer.versionSeconds.end());
        docked.push_back(ours.dockedSeconds);
        peerDocked.push_back(peer.dockedSeconds);
        started.push_back(ours.startedSeconds);
        peerStarted.push_back(peer.startedSeconds);
        rss.push_back(ours.idleRssMb);
        peerRss.push_back(peer.idleRssMb);
    }
    const QString after = bench::loadAverage();
    const double v = bench::median(version), pv = bench::median(peerVersion);
    const double d = bench::median(docked), pd = bench::median(peerDocked);
    const double s = bench::median(started), ps = bench::median(peerStarted);
    const double r = bench::median(rss), pr = bench::median(peerRss);
    state.counters["version_ms"] = v * 1000;
    state.counters["peer_version_ms"] = pv * 1000;
    state.counters["x_peer_version"] = v / pv;
    state.counters["docked_ms"] = d * 1000;
    state.counters["peer_docked_ms"] = pd * 1000;
    state.counters["x_peer_docked"] = d / pd;
    state.counters["started_ms"] = s * 1000;
    if (!peerMarker().isEmpty()) {
        state.counters["peer_started_ms"] = ps * 1000;
        state.counters["x_peer_started"] = s / ps;
    }
    state.counters["idle_RSS_MB"] = r;
    state.counters["peer_idle_RSS_MB"] = pr;
    std::fprintf(stderr,
                 "peer: %s\nmedians of %zu rounds (--version: %zu runs each): --version %.1f ms (peer %.1f ms, %.2f x; "
                 "limit %.1f x), start to tray icon docked %.1f ms (peer %.1f ms, %.2f x), start to \"Started\" "
                 "%.1f ms (peer %s), idle RSS %.1f MB (peer %.1f MB; limit %.0f MB); load average after: %s\n",
                 qPrintable(peerCommand().join(u' ')), started.size(), version.size(), v * 1000, pv * 1000, v / pv,
                 kVersionLimit, d * 1000, pd * 1000, d / pd, s * 1000,
                 peerMarker().isEmpty() ? "not told" : qPrintable(QStringLiteral("%1 ms").arg(ps * 1000, 0, 'f', 1)), r,
                 pr, kIdleRssLimitMb, qPrintable(after));
    if (v / pv > kVersionLimit) state.SkipWithError("--version slower than its target ratio to the peer");
    else if (r > kIdleRssLimitMb) state.SkipWithError("idle memory above its target");
}

BENCHMARK(BM_StartupBesideQtPeer)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace

int main(int argc, char** argv) { return bench::runWithoutWindows(argc, argv); }
