// Text recognition beside the `tesseract` command line, in the same run on
// the same images: an 800 × 300 region of UI text and a whole 2560 × 1440
// screen of four columns, both written to PNG files that the command line
// reads and that are read back for the in-process recogniser, so both see
// the same pixels. Each round runs the two in turns (the one going first
// alternating); medians are compared and the machine's load is stated
// before and after.
//
// Targets:
// - a warm read of the region (the program's engine with its language data
//   loaded; it includes the barcode scan the program always makes) takes at
//   most half the command line's wall time;
// - a read costs at most 1.2 × its wall time in CPU (all threads of the
//   process: an engine whose threads spin fails it);
// - the screen's text comes in the command line's reading order: the two
//   texts, one line each, are at least 0.95 alike (characters in common).
// The command line runs with OMP_THREAD_LIMIT=1, its fastest form on a
// loaded machine; the cold read (language data loaded in the call) is
// reported beside it without a target.
#include <sys/resource.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "ocr/engine/ocr_engine.h"
#include "platform/linux/memory_return.h"
#include "same_run_ratio.h"

namespace {

constexpr double kWarmLimit = 0.5;
constexpr double kCpuPerWallLimit = 1.2;
constexpr double kOrderLimit = 0.95;

const QStringList kSentences = {
    QStringLiteral("Settings were saved to your account at 10:42"),
    QStringLiteral("Open the File menu and choose Export as PDF"),
    QStringLiteral("Quarterly report: revenue up 12% (Q3 2024)"),
    QStringLiteral("Meeting notes are shared with the whole team"),
    QStringLiteral("Reply to ann@example.com before Friday noon"),
    QStringLiteral("Download the installer from example.com/get"),
};

// Lines of 13 px text in columns filling `size`, as a busy window shows them.
QImage uiText(QSize size, int columns) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xfb, 0xfb, 0xfb));
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(QColor(0x1d, 0x1d, 0x1f));
    const int columnWidth = size.width() / columns;
    int n = 0;
    for (int c = 0; c < columns; ++c)
        for (int y = 28; y < size.height() - 10; y += 22)
            p.drawText(c * columnWidth + 16, y, kSentences[n++ % 6]);
    return image;
}

struct Sample {
    QString path;
    QImage image;  // the PNG read back
};

Sample sample(const QImage& drawn, const QString& name) {
    static QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(name);
    drawn.save(path);
    return {path, QImage(path)};
}

const Sample& region() {
    static const Sample s = sample(uiText(QSize(800, 300), 1), QStringLiteral("region.png"));
    return s;
}

const Sample& screen() {
    static const Sample s = sample(uiText(QSize(2560, 1440), 4), QStringLiteral("screen.png"));
    return s;
}

double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Page faults of this process so far: the cost of fresh memory, which on
// some machines (virtual ones above all) outweighs the work done in it.
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}

// The text's non-empty lines, trimmed, one per line.
QString lines(const QString& text) {
    QStringList out;
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) out << trimmed;
    }
    return out.join(u'\n');
}

// 1 − edit distance / length of the longer text.
double similarity(const QString& a, const QString& b) {
    if (a.isEmpty() && b.isEmpty()) return 1;
    std::vector<int> previous(std::size_t(b.size()) + 1), current(previous.size());
    for (std::size_t j = 0; j < previous.size(); ++j) previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j)
            current[std::size_t(j)] = std::min({previous[std::size_t(j)] + 1, current[std::size_t(j - 1)] + 1,
                                                previous[std::size_t(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(previous, current);
    }
    return 1.0 - double(previous.back()) / double(std::max(a.size(), b.size()));
}

// One run of the command line on `path`: its wall time, and its text.
std::optional<std::pair<double, QString>> commandLine(const QString& path) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    QProcess tesseract;
    tesseract.setProcessEnvironment(environment);
    // Its "Estimating resolution" notes are of no interest here.
    tesseract.setStandardErrorFile(QProcess::nullDevice());
    const double start = wallSeconds();
    tesseract.start(QStringLiteral("tesseract"), {path, QStringLiteral("stdout")});
    if (!tesseract.waitForFinished(120'000) || tesseract.exitStatus() != QProcess::NormalExit ||
        tesseract.exitCode() != 0)
        return std::nullopt;
    const double seconds = wallSeconds() - start;
    return std::make_pair(seconds, QString::fromUtf8(tesseract.readAllStandardOutput()));
}

struct Read {
    double wall = 0;
    double cpu = 0;
    double faults = 0;
    QString text;
};

// A read as the program's recognition service makes it, with the heap as
// the program sets it up (see main).
Read timedRead(tolva::OcrEngine& engine, const QImage& image) {
    const double wall = wallSeconds(), cpu = processCpuSeconds();
    const long faults = minorFaults();
    const tolva::MemoryReturn::HeapKept kept;
    const std::optional<tolva::OcrResult> result = engine.recognize(image);
    return {wallSeconds() - wall, processCpuSeconds() - cpu, double(minorFaults() - faults),
            result ? result->text : QString()};
}

// Rounds of the command line and a warm read of `s`, in turns.
void runBesideCommandLine(benchmark::State& state, const Sample& s, double warmLimit, double orderLimit) {
    std::fprintf(stderr, "load average before: %s\n", qPrintable(loadAverage()));
    tolva::OcrEngine engine({});
    engine.recognize(s.image);
    std::vector<double> cli, warm, cpuPerWall, faults;
    QString cliText, ourText;
    bool cliFirst = true;
    for (auto _ : state) {
        std::optional<std::pair<double, QString>> c;
        Read r;
        if (cliFirst) c = commandLine(s.path);
        r = timedRead(engine, s.image);
        if (!cliFirst) c = commandLine(s.path);
        cliFirst = !cliFirst;
        if (!c || c->second.trimmed().isEmpty()) {
            state.SkipWithError("the tesseract command line did not run or read nothing");
            return;
        }
        cli.push_back(c->first);
        warm.push_back(r.wall);
        cpuPerWall.push_back(r.cpu / r.wall);
        faults.push_back(r.faults);
        cliText = c->second;
        ourText = r.text;
    }
    const double cliMs = bench::median(cli) * 1000, warmMs = bench::median(warm) * 1000;
    const double cpuRatio = bench::median(cpuPerWall);
    const double order = similarity(lines(cliText), lines(ourText));
    state.counters["command_line_ms"] = cliMs;
    state.counters["warm_ms"] = warmMs;
    state.counters["x_command_line"] = warmMs / cliMs;
    state.counters["cpu_per_wall"] = cpuRatio;
    state.counters["page_faults_per_read"] = bench::median(faults);
    state.counters["alike_command_line"] = order;
    std::fprintf(stderr,
                 "%s, medians of %zu rounds: warm read %.1f ms, command line %.1f ms, %.2f x (limit %.2f x); "
                 "CPU %.2f x wall (limit %.1f x); %.0f page faults a read; text %.3f alike the command "
                 "line's%s; load average after: %s\n",
                 qPrintable(QFileInfo(s.path).fileName()), warm.size(), warmMs, cliMs, warmMs / cliMs, warmLimit,
                 cpuRatio, kCpuPerWallLimit, bench::median(faults), order,
                 orderLimit > 0 ? qPrintable(QStringLiteral(" (at least %1)").arg(orderLimit)) : "",
                 qPrintable(loadAverage()));
    if (warmLimit > 0 && warmMs / cliMs > warmLimit)
        state.SkipWithError("slower than its target ratio to the command line");
    else if (cpuRatio > kCpuPerWallLimit)
        state.SkipWithError("more CPU than its target per wall time");
    else if (orderLimit > 0 && order < orderLimit)
        state.SkipWithError("the text's order differs from the command line's");
}

void BM_WarmRegion_BesideCommandLine(benchmark::State& state) {
    runBesideCommandLine(state, region(), kWarmLimit, 0);
}
BENCHMARK(BM_WarmRegion_BesideCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

void BM_WarmScreen_BesideCommandLine(benchmark::State& state) {
    runBesideCommandLine(state, screen(), 0, kOrderLimit);
}
BENCHMARK(BM_WarmScreen_BesideCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The first read of a run: the language data is loaded in the call.
void BM_ColdRegion(benchmark::State& state) {
    std::vector<double> cold;
    for (auto _ : state) {
        tolva::OcrEngine engine({});
        cold.push_back(timedRead(engine, region().image).wall);
    }
    state.counters["cold_ms"] = bench::median(cold) * 1000;
}
BENCHMARK(BM_ColdRegion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // The heap as the program sets it up: large blocks go back on free.
    tolva::MemoryReturn::returnLargeBlocksOnFree();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
