// Text recognition latency: an 800 × 300 region of UI text with a warm engine
// and with a cold first call (the language data loaded in the call), and a
// whole 2560 × 1440 screen, each beside the `tesseract` command line reading
// the same image as a PNG in the same run. Target: the warm in-process read of
// the region takes at most half the command line's time.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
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

void runCommandLine(benchmark::State& state, const QImage& image, const QString& name) {
    const QString path = asPng(image, name);
    for (auto _ : state) {
        QProcess tesseract;
        tesseract.start(QStringLiteral("tesseract"), {path, QStringLiteral("stdout")});
        if (!tesseract.waitForFinished(120'000) || tesseract.exitCode() != 0) {
            state.SkipWithError("the tesseract command line did not run");
            return;
        }
        benchmark::DoNotOptimize(tesseract.readAllStandardOutput());
    }
}

void BM_CommandLine_Region(benchmark::State& state) {
    runCommandLine(state, region(), QStringLiteral("region.png"));
}
BENCHMARK(BM_CommandLine_Region)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Warm_Region(benchmark::State& state) {
    tolva::OcrEngine engine({});
    engine.recognize(region());
    for (auto _ : state) benchmark::DoNotOptimize(engine.recognize(region()));
}
BENCHMARK(BM_Warm_Region)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Cold_Region(benchmark::State& state) {
    for (auto _ : state) {
        tolva::OcrEngine engine({});
        benchmark::DoNotOptimize(engine.recognize(region()));
    }
}
BENCHMARK(BM_Cold_Region)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CommandLine_Screen(benchmark::State& state) {
    runCommandLine(state, screen(), QStringLiteral("screen.png"));
}
BENCHMARK(BM_CommandLine_Screen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Warm_Screen(benchmark::State& state) {
    tolva::OcrEngine engine({});
    engine.recognize(region());
    for (auto _ : state) benchmark::DoNotOptimize(engine.recognize(screen()));
}
BENCHMARK(BM_Warm_Screen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
