// Memory of the video window on a real X server. Run it under the X11
// harness, e.g.
//   tests/x11/run-under-x.sh --layout single -- build/test/bench/media_bench
// One run of the real program: its resident memory idle (the baseline, before
// any video), with the window open on a local page (the program, and the
// browser engine's own processes beside it), and after the window is closed
// with the video shortcut. The engine is opened only by the first video.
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
#include "program_launch.h"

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

    long idle = 0, open = 0, openEngine = 0, closed = 0, closedEngine = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        QDir().mkpath(home.filePath("config/Tarnwick"));
        QProcess p;
        p.setProcessEnvironment(isolated(home));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(bench::programPath(), {});
        if (!bench::waitUntilStarted(p)) {
            state.SkipWithError("the program did not start");
            return;
        }
        settle(p, 1500);
        idle = bench::residentKilobytes(p.processId());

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
        ::kill(pid_t(p.processId()), SIGTERM);
        p.waitForFinished(5000);
    }
    state.counters["idle_RSS_MB"] = double(idle) / 1024.0;
    state.counters["open_RSS_MB"] = double(open) / 1024.0;
    state.counters["open_engine_RSS_MB"] = double(openEngine) / 1024.0;
    state.counters["closed_RSS_MB"] = double(closed) / 1024.0;
    state.counters["closed_engine_RSS_MB"] = double(closedEngine) / 1024.0;
}

BENCHMARK(BM_VideoWindowMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench::runWithoutWindows(argc, argv); }
