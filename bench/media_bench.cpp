// Memory of the video window on a real X server. Run it under the X11
// harness, e.g.
//   tests/x11/run-under-x.sh --layout single -- build/test/bench/media_bench
// One run of the real program, its welcome tour done as a returning user's:
// its resident memory and wakeups idle (the baseline, before any video), with
// the window open on a local page (the program, and the browser engine's own
// processes beside it), and after the window is closed with the video
// shortcut: at once, and a minute later. The engine is opened only by the
// first video. Targets, against the baseline of the same run: closed RSS
// within 20 MB of idle, no engine process after a minute, and no more
// wakeups a second than idle.
#include <csignal>

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <unistd.h>

#include "bench_main.h"
#include "core/app_settings.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/linux/ini_defaults_store.h"
#include "program_launch.h"
#include "support/settings_store.h"

namespace {

QProcessEnvironment isolated(const QTemporaryDir& home) {
    QProcessEnvironment env = bench::isolatedEnvironment(home);
    // The engine's sandbox cannot start for root; only this harness says so.
    if (::geteuid() == 0) env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return env;
}

// The resident memory of every descendant of `pid` (the engine's processes).
long descendantsKilobytes(qint64 pid) {
    long total = 0;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (!number) continue;
        qint64 parent = bench::statusField(child, "PPid:");
        for (int depth = 0; depth < 4 && parent > 1; ++depth) {
            if (parent == pid) {
                total += bench::residentKilobytes(child);
                break;
            }
            parent = bench::statusField(parent, "PPid:");
        }
    }
    return total;
}

// The engine's processes still running under `pid`.
int descendantCount(qint64 pid) {
    int count = 0;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (!number) continue;
        qint64 parent = bench::statusField(child, "PPid:");
        for (int depth = 0; depth < 4 && parent > 1; ++depth) {
            if (parent == pid) {
                ++count;
                break;
            }
            parent = bench::statusField(parent, "PPid:");
        }
    }
    return count;
}

// Every thread's context switches so far: each is a wakeup of the process.
long contextSwitches(qint64 pid) {
    long total = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(task));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
    }
    return total;
}

// The welcome tour done, as for a returning user: its window would be open
// in every figure otherwise.
void seedFinishedTour(const QTemporaryDir& home) {
    tolva::FakeScheduler clock;
    tolva::IniDefaultsStore defaults(home.filePath("config/com.brellin.tarnwick/defaults.ini"));
    tolva::SettingsStore store(defaults, clock);
    tolva::AppSettings settings = tolva::AppSettings::defaults();
    settings.hasCompletedOnboarding = true;
    store.setSettings(settings);
    store.write();
}

void settle(QProcess& p, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        p.waitForReadyRead(20);
        p.readAll();
    }
}

void BM_VideoWindowMemory(benchmark::State& state) {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    int hits = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &hits] {
                s->readAll();
                ++hits;
                const QByteArray body = "<html><body><h1>A local page</h1><video></video></body></html>";
                s->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n" + body);
                s->disconnectFromHost();
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    const QString page = QStringLiteral("http://127.0.0.1:%1/page").arg(server.serverPort());

    // Wakeups a second of the program over `ms` of idling.
    auto wakeupsPerSecond = [](QProcess& p, int ms) {
        const long before = contextSwitches(p.processId());
        settle(p, ms);
        return double(contextSwitches(p.processId()) - before) * 1000.0 / ms;
    };

    long idle = 0, open = 0, openEngine = 0, closed = 0, closedEngine = 0, closedLater = 0;
    int closedProcesses = 0, laterProcesses = 0;
    double idleWakeups = 0, closedWakeups = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        seedFinishedTour(home);
        QProcess p;
        p.setProcessEnvironment(isolated(home));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(bench::programPath(), {});
        if (!bench::waitUntilStarted(p)) {
            state.SkipWithError("the program did not start");
            return;
        }
        // Settled as long as the closed window will be, so start-up's own
        // work is not in the baseline.
        settle(p, 10000);
        idle = bench::residentKilobytes(p.processId());
        idleWakeups = wakeupsPerSecond(p, 10000);

        QProcess link;
        link.setProcessEnvironment(isolated(home));
        link.start(bench::programPath(),
                   {QStringLiteral("tarnwick://video?url=") + QUrl::toPercentEncoding(page)});
        link.waitForFinished(5000);
        QElapsedTimer timer;
        timer.start();
        while (hits == 0 && timer.elapsed() < 20000) settle(p, 50);
        if (hits == 0) {
            state.SkipWithError("the page was not loaded");
            return;
        }
        settle(p, 2500);
        open = bench::residentKilobytes(p.processId());
        openEngine = descendantsKilobytes(p.processId());

        // The video shortcut closes a window on show.
        QProcess::execute("xdotool", {"key", "ctrl+alt+v"});
        settle(p, 2500);
        closed = bench::residentKilobytes(p.processId());
        closedEngine = descendantsKilobytes(p.processId());
        closedProcesses = descendantCount(p.processId());
        settle(p, 60000 - 2500 - 10000);
        closedWakeups = wakeupsPerSecond(p, 10000);
        closedLater = bench::residentKilobytes(p.processId());
        laterProcesses = descendantCount(p.processId());
        ::kill(pid_t(p.processId()), SIGTERM);
        p.waitForFinished(5000);
    }
    state.counters["idle_RSS_MB"] = double(idle) / 1024.0;
    state.counters["open_RSS_MB"] = double(open) / 1024.0;
    state.counters["open_engine_RSS_MB"] = double(openEngine) / 1024.0;
    state.counters["closed_RSS_MB"] = double(closed) / 1024.0;
    state.counters["closed_engine_RSS_MB"] = double(closedEngine) / 1024.0;
    state.counters["closed_engine_processes"] = closedProcesses;
    state.counters["closed_1min_RSS_MB"] = double(closedLater) / 1024.0;
    state.counters["closed_1min_over_idle_MB"] = double(closedLater - idle) / 1024.0;
    state.counters["closed_1min_engine_processes"] = laterProcesses;
    state.counters["idle_wakeups_per_s"] = idleWakeups;
    state.counters["closed_1min_wakeups_per_s"] = closedWakeups;
    const bool met = closedLater - idle <= 20 * 1024 && laterProcesses == 0 && closedWakeups <= idleWakeups + 0.1;
    state.counters["closed_targets_met"] = met ? 1 : 0;
}

BENCHMARK(BM_VideoWindowMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench::runWithoutWindows(argc, argv); }
