// Text recognition latency: an 800 × 300 region of UI text with a warm engine
// and with a cold first call (the language data loaded in the call), and a
// whole 2560 × 1440 screen, each beside the `tesseract` command line reading
// the same image as a PNG in the same run. Target: the warm in-process read of
// the region takes at most half the command line's time (wall clock; the
// in-process reads include the barcode scan the program always makes).
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "ocr/ocr_engine.h"

namespace {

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

const QImage& region() {
    static const QImage image = uiText(QSize(800, 300), 1);
    return image;
}

const QImage& screen() {
    static const QImage image = uiText(QSize(2560, 1440), 4);
    return image;
}

QString asPng(const QImage& image, const QString& name) {
    static QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(name);
    if (!QFileInfo::exists(path)) image.save(path);
    return path;
}

// Wall-clock seconds per iteration of each command-line baseline, for the
// in-process reads beside it (the command line's work happens in another
// process, so only the wall clock sees it).
std::map<std::string, double>& baselineSeconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The command line as a user runs it on a file, with OpenMP held to one
// thread: left to itself, Tesseract's thread team busy-waits for cores a
// loaded machine does not have, and one read of the region took from 3 s to
// more than the two minutes allowed here, where one thread took about 1 s.
// The fastest form of the baseline keeps the comparison honest.
void runCommandLine(benchmark::State& state, const QImage& image, const QString& name) {
    const QString path = asPng(image, name);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    const double start = now();
    for (auto _ : state) {
        QProcess tesseract;
        tesseract.setProcessEnvironment(environment);
        // Its "Estimating resolution" notes are of no interest here.
        tesseract.setStandardErrorFile(QProcess::nullDevice());
        tesseract.start(QStringLiteral("tesseract"), {path, QStringLiteral("stdout")});
        if (!tesseract.waitForFinished(120'000) || tesseract.exitStatus() != QProcess::NormalExit ||
            tesseract.exitCode() != 0) {
            state.SkipWithError("the tesseract command line did not run");
            return;
        }
        if (tesseract.readAllStandardOutput().trimmed().isEmpty()) {
            state.SkipWithError("the tesseract command line read no text");
            return;
        }
    }
    baselineSeconds()[name.toStdString()] =
        (now() - start) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// Runs `body` in the benchmark loop and reports its wall-clock time against
// the command line's on the same image; fails past `limit` when one is set.
template <typename Body>
void runAgainstCommandLine(benchmark::State& state, const QString& name, double limit, Body body) {
    const double start = now();
    for (auto _ : state) body();
    const double seconds =
        (now() - start) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    const auto it = baselineSeconds().find(name.toStdString());
    if (it == baselineSeconds().end() || !(it->second > 0)) return;  // the baseline was filtered out
    const double ratio = seconds / it->second;
    state.counters["x_command_line"] = ratio;
    state.counters["command_line_ms"] = it->second * 1000;
    if (limit > 0 && ratio > limit) {
        std::fprintf(stderr, "%.1f ms, %.2f x the command line's %.1f ms (limit %.2f x)\n", seconds * 1000,
                     ratio, it->second * 1000, limit);
        state.SkipWithError("slower than its target ratio to the command line");
    }
}

const QString kRegion = QStringLiteral("region.png");
const QString kScreen = QStringLiteral("screen.png");

void BM_CommandLine_Region(benchmark::State& state) { runCommandLine(state, region(), kRegion); }
BENCHMARK(BM_CommandLine_Region)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Target: at most half the command line's time.
void BM_Warm_Region(benchmark::State& state) {
    tolva::OcrEngine engine({});
    engine.recognize(region());
    runAgainstCommandLine(state, kRegion, 0.5, [&] { benchmark::DoNotOptimize(engine.recognize(region())); });
}
BENCHMARK(BM_Warm_Region)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The first read of a run: the language data is loaded in the call.
void BM_Cold_Region(benchmark::State& state) {
    runAgainstCommandLine(state, kRegion, 0, [] {
        tolva::OcrEngine engine({});
        benchmark::DoNotOptimize(engine.recognize(region()));
    });
}
BENCHMARK(BM_Cold_Region)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CommandLine_Screen(benchmark::State& state) { runCommandLine(state, screen(), kScreen); }
BENCHMARK(BM_CommandLine_Screen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Warm_Screen(benchmark::State& state) {
    tolva::OcrEngine engine({});
    engine.recognize(region());
    runAgainstCommandLine(state, kScreen, 0, [&] { benchmark::DoNotOptimize(engine.recognize(screen())); });
}
BENCHMARK(BM_Warm_Screen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
