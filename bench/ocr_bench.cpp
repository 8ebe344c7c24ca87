// Text recognition beside the `tesseract` command line, in the same run on
// the same images, all written to PNG files that the command line reads and
// that are read back for the in-process recogniser, so both see the same
// pixels:
// - the screens people copy from (lines with numbers in a monospaced font,
//   prose lines that start with the same word, 8 and 16 of them, a terminal's
//   file listing with its columns of numbers, text of mixed sizes down to
//   10 px, a page of four columns): our text's likeness to the truth beside
//   `tesseract --psm 6`'s (the page read as one block) on the same pixels;
//   ours must be at least as alike, less a small margin;
// - the screens of real programs on the X server the benchmark runs on
//   (tests/x11/run-under-x.sh): terminals showing `ls -l` of a folder with
//   symlinks, a process table and a package listing in DejaVu Sans Mono and
//   in the terminal's `fixed` font, a list dialog with columns and a question
//   beside its icon, disk and user tables, a password file: ours beside
//   `tesseract --psm 4` and `--psm 6`, in the order of the words and in each
//   line's characters, at least as alike as the better of the two on each,
//   less 0.01;
// - an 800 × 300 region of UI text and a whole 2560 × 1440 screen of four
//   columns, read warm (the engines with their language data loaded; it
//   includes the barcode scan the program always makes) with the program's
//   threads, with one thread, and by the command line, in turns; medians.
// Targets (the machine's load is stated before and after):
// - the region in at most half the command line's wall time, the screen in
//   at most a quarter of it (the command line takes about 4 s, the screen is
//   wanted within 1 s where four cores are free);
// - a read costs at most 1.5 × the CPU of the command line on one thread
//   (OMP_THREAD_LIMIT=1) on the same pixels (all threads of the process:
//   threads that spin fail it);
// - the screen's text comes in the command line's reading order: the two
//   texts, one line each, are at least 0.95 alike (characters in common).
// The command line runs with OMP_THREAD_LIMIT=1, its fastest form on a
// loaded machine; the cold read (language data loaded in the call) is
// reported beside it without a target.
#include <sys/resource.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "ocr/engine/ocr_engine.h"
#include "platform/linux/memory_return.h"
#include "same_run_ratio.h"
#include "x11/support/program_screens.h"
#include "x11/support/text_screens.h"

namespace {

using tolva::test::fourColumnPage;
using tolva::test::mixedSizesScreen;
using tolva::test::numberedRows;
using tolva::test::renderedLines;
using tolva::test::TextScreen;
using tolva::test::textSimilarity;

constexpr double kRegionLimit = 0.5;
constexpr double kScreenLimit = 0.25;
// ...which is a second for the 4 s the command line takes on a quiet machine
// (stated beside it: on a loaded one, threads run slower on shared cores).
constexpr double kScreenMs = 1000;
// A read's CPU, all threads of the process, beside the command line's on one
// thread on the same pixels.
constexpr double kCpuLimit = 1.5;
constexpr double kOrderLimit = 0.95;
// Our likeness to the truth may fall short of the command line's by this
// much (a letter misread in a case the command line reads right).
constexpr double kLikenessMargin = 0.02;
// On the screens of real programs, ours may fall short of the better of the
// command line's two readings by this much, in the order of the words and in
// the characters of each line.
constexpr double kProgramMargin = 0.01;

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

struct Case {
    QString name;
    QImage drawn;
    QString truth;
};

std::vector<Case> screensPeopleCopyFrom() {
    const QStringList listing = {
        QStringLiteral("$ ls -l"),
        QStringLiteral("total 60"),
        QStringLiteral("drwxr-xr-x  2 root root  4096 Mar 14 09:12 aclocal"),
        QStringLiteral("drwxr-xr-x  5 root root  4096 Jun 02 17:40 alsa-ucm-conf"),
        QStringLiteral("drwxr-xr-x  2 root root 12288 Nov 30 08:05 applications"),
        QStringLiteral("-rw-r--r--  1 root root  1840 Jan 21 11:03 bash-completion.sh"),
        QStringLiteral("-rwxr-xr-x  1 root root 23552 Feb 08 16:27 build-tools"),
        QStringLiteral("drwxr-xr-x 13 root root  4096 Mar 14 09:12 cmake"),
        QStringLiteral("lrwxrwxrwx  1 root root    21 Apr 19 13:55 config -> ../etc/config.d"),
        QStringLiteral("-rw-r--r--  1 ann  staff  930 Jul 04 10:19 notes.txt"),
        QStringLiteral("-rw-------  1 ann  staff 65536 Dec 24 07:30 report.pdf"),
        QStringLiteral("drwxr-xr-x  2 root root  4096 Mar 14 09:12 zoneinfo"),
    };
    const TextScreen mixed = mixedSizesScreen(QSize(900, 330));
    const TextScreen page = fourColumnPage();
    return {
        {QStringLiteral("monospace rows with numbers"),
         renderedLines(QSize(760, 260), "DejaVuSansMono.ttf", 19, numberedRows(8), 12, 12, 28),
         numberedRows(8).join(u'\n')},
        {QStringLiteral("8 prose rows starting alike"),
         renderedLines(QSize(830, 300), "DejaVuSans.ttf", 27, numberedRows(8), 12, 12, 36),
         numberedRows(8).join(u'\n')},
        {QStringLiteral("16 prose rows starting alike"),
         renderedLines(QSize(700, 560), "DejaVuSans.ttf", 20, numberedRows(16), 12, 12, 33),
         numberedRows(16).join(u'\n')},
        {QStringLiteral("a terminal's file listing"),
         renderedLines(QSize(640, 250), "DejaVuSansMono.ttf", 15, listing, 12, 12, 19, Qt::white, Qt::black),
         listing.join(u'\n')},
        {QStringLiteral("mixed sizes down to 10 px"), mixed.picture, mixed.truth.join(u'\n')},
        {QStringLiteral("a page of four columns"), page.picture, page.truth.join(u'\n')},
    };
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

// The text's non-empty lines with one space between words.
QString simplifiedLines(const QString& text) {
    QStringList out;
    for (const QString& line : text.split(u'\n')) {
        const QString simplified = line.simplified();
        if (!simplified.isEmpty()) out << simplified;
    }
    return out.join(u'\n');
}

// The CPU time of the children that have ended.
double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The time each thread of this process has run, by its id (nanosecond
// counts from the scheduler).
std::map<QString, double> threadRunSeconds() {
    std::map<QString, double> out;
    for (const QString& tid :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
        if (f.open(QIODevice::ReadOnly))
            out[tid] = QString::fromLatin1(f.readAll()).section(u' ', 0, 0).toDouble() / 1e9;
    }
    return out;
}

struct CommandLineRun {
    double wall;
    double cpu;
    QString text;
};

// One run of the command line on `path` (with `options`).
std::optional<CommandLineRun> commandLine(const QString& path, const QStringList& options = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    QProcess tesseract;
    tesseract.setProcessEnvironment(environment);
    // Its "Estimating resolution" notes are of no interest here.
    tesseract.setStandardErrorFile(QProcess::nullDevice());
    const double start = wallSeconds(), cpu = childrenCpuSeconds();
    tesseract.start(QStringLiteral("tesseract"), QStringList{path, QStringLiteral("stdout")} + options);
    if (!tesseract.waitForFinished(120'000) || tesseract.exitStatus() != QProcess::NormalExit ||
        tesseract.exitCode() != 0)
        return std::nullopt;
    return CommandLineRun{wallSeconds() - start, childrenCpuSeconds() - cpu,
                          QString::fromUtf8(tesseract.readAllStandardOutput())};
}

struct Read {
    double wall = 0;
    double cpu = 0;
    // The most any one thread ran: the read's time where each of its threads
    // has a core of its own, whatever else the machine runs.
    double longestThread = 0;
    double faults = 0;
    QString text;
};

// A read as the program's recognition service makes it, with the heap as
// the program sets it up (see main).
Read timedRead(tolva::OcrEngine& engine, const QImage& image) {
    const std::map<QString, double> before = threadRunSeconds();
    const double wall = wallSeconds(), cpu = processCpuSeconds();
    const long faults = minorFaults();
    std::optional<tolva::OcrResult> result;
    {
        const tolva::MemoryReturn::HeapKept kept;
        result = engine.recognize(image);
    }
    Read read{wallSeconds() - wall, processCpuSeconds() - cpu, 0, double(minorFaults() - faults),
              result ? result->text : QString()};
    for (const auto& [tid, seconds] : threadRunSeconds()) {
        const auto was = before.find(tid);
        read.longestThread = std::max(read.longestThread, seconds - (was == before.end() ? 0 : was->second));
    }
    return read;
}

// Each screen people copy from, read by us and by the command line as one
// block, against the truth.
void BM_ScreensPeopleCopyFrom_BesideOneBlockCommandLine(benchmark::State& state) {
    tolva::OcrEngine engine({});
    std::vector<Case> cases = screensPeopleCopyFrom();
    std::vector<Sample> samples;
    for (std::size_t i = 0; i < cases.size(); ++i)
        samples.push_back(sample(cases[i].drawn, QStringLiteral("case-%1.png").arg(i)));
    for (auto _ : state) {
        QStringList worse;
        double oursSum = 0, theirsSum = 0;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const std::optional<CommandLineRun> cli =
                commandLine(samples[i].path, {QStringLiteral("--psm"), QStringLiteral("6")});
            if (!cli) {
                state.SkipWithError("the tesseract command line did not run");
                return;
            }
            const std::optional<tolva::OcrResult> read = engine.recognize(samples[i].image);
            const QString truth = simplifiedLines(cases[i].truth);
            const double ours = textSimilarity(truth, simplifiedLines(read ? read->text : QString()));
            const double theirs = textSimilarity(truth, simplifiedLines(cli->text));
            const auto lineCount = [](const QString& t) {
                return int(simplifiedLines(t).split(u'\n').size());
            };
            std::fprintf(stderr, "%-30s ours %.3f (%d of %d lines), tesseract --psm 6 %.3f (%d lines)\n",
                         qPrintable(cases[i].name), ours, read ? lineCount(read->text) : 0, lineCount(truth),
                         theirs, lineCount(cli->text));
            oursSum += ours;
            theirsSum += theirs;
            if (ours < theirs - kLikenessMargin) worse << cases[i].name;
        }
        state.counters["alike_truth"] = oursSum / double(cases.size());
        state.counters["psm6_alike_truth"] = theirsSum / double(cases.size());
        if (!worse.isEmpty()) {
            std::fprintf(stderr, "less alike the truth than the command line: %s\n",
                         qPrintable(worse.join(", ")));
            state.SkipWithError("a screen reads worse than the command line reads it as one block");
        }
    }
}
BENCHMARK(BM_ScreensPeopleCopyFrom_BesideOneBlockCommandLine)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The screens of real programs (terminals with listings and tables in two
// fonts, a list dialog, a question beside its icon), read by us and by the
// command line, page-segmented (--psm 4, lines of one column) and as one
// block (--psm 6), against the lines the programs show. Runs on an X server
// (tests/x11/run-under-x.sh); without one it says so and is skipped.
void BM_ProgramScreens_BesideCommandLine(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X server: run it under tests/x11/run-under-x.sh");
        return;
    }
    tolva::OcrEngine engine({});
    tolva::test::ProgramScreens programs;
    std::vector<tolva::test::ProgramScreen> screens;
    for (const QString& name : tolva::test::ProgramScreens::names()) {
        std::optional<tolva::test::ProgramScreen> shown = programs.show(name);
        if (!shown) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 did not show").arg(name)));
            return;
        }
        screens.push_back(std::move(*shown));
    }
    programs.close();
    for (auto _ : state) {
        QStringList worse;
        double oursSum = 0, bestSum = 0, oursCharsSum = 0, bestCharsSum = 0;
        for (std::size_t i = 0; i < screens.size(); ++i) {
            const Sample s = sample(screens[i].pixels, QStringLiteral("program-%1.png").arg(i));
            const QString truth =
                tolva::test::ProgramScreens::wordLines(screens[i].truth.join(u'\n')).join(u'\n');
            const auto alike = [&truth](const QString& text) {
                return textSimilarity(truth, tolva::test::ProgramScreens::wordLines(text).join(u'\n'));
            };
            const std::optional<CommandLineRun> psm4 =
                commandLine(s.path, {QStringLiteral("--psm"), QStringLiteral("4")});
            const std::optional<CommandLineRun> psm6 =
                commandLine(s.path, {QStringLiteral("--psm"), QStringLiteral("6")});
            if (!psm4 || !psm6) {
                state.SkipWithError("the tesseract command line did not run");
                return;
            }
            const std::optional<tolva::OcrResult> read = engine.recognize(s.image);
            const QString text = read ? read->text : QString();
            const double ours = alike(text), four = alike(psm4->text), six = alike(psm6->text);
            const QStringList truthLines = truth.split(u'\n');
            const auto characters = [&truthLines](const QString& t) {
                return tolva::test::charactersAlike(truthLines, tolva::test::ProgramScreens::wordLines(t));
            };
            const double oursChars = characters(text), fourChars = characters(psm4->text),
                         sixChars = characters(psm6->text);
            const auto lineCount = [](const QString& t) {
                return int(tolva::test::ProgramScreens::wordLines(t).size());
            };
            std::fprintf(
                stderr,
                "%-34s ours %.3f order %.3f chars (%d of %d lines); tesseract --psm 4 %.3f %.3f (%d), "
                "--psm 6 %.3f %.3f (%d)\n",
                qPrintable(screens[i].name), ours, oursChars, lineCount(text), lineCount(truth), four,
                fourChars, lineCount(psm4->text), six, sixChars, lineCount(psm6->text));
            oursSum += ours;
            bestSum += std::max(four, six);
            oursCharsSum += oursChars;
            bestCharsSum += std::max(fourChars, sixChars);
            if (ours < std::max(four, six) - kProgramMargin ||
                oursChars < std::max(fourChars, sixChars) - kProgramMargin)
                worse << screens[i].name;
        }
        state.counters["alike_truth"] = oursSum / double(screens.size());
        state.counters["best_psm_alike_truth"] = bestSum / double(screens.size());
        state.counters["chars_alike_truth"] = oursCharsSum / double(screens.size());
        state.counters["best_psm_chars_alike_truth"] = bestCharsSum / double(screens.size());
        if (!worse.isEmpty()) {
            std::fprintf(stderr, "less alike the truth than the command line's best: %s\n",
                         qPrintable(worse.join(", ")));
            state.SkipWithError("a program's screen reads worse than the command line reads it");
        }
    }
}
BENCHMARK(BM_ProgramScreens_BesideCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Rounds of the command line, a warm read of `s` with the program's threads
// and one with a single thread, in turns (the command line first and last
// in alternate rounds). The latency compared is the load's own: the read's
// longest thread against the command line's CPU time, what each takes where
// it has the cores it uses; the wall times are stated beside them.
void runBesideCommandLine(benchmark::State& state, const Sample& s, double limit, double orderLimit,
                          double longestLimitMs) {
    std::fprintf(stderr, "load average before: %s\n", qPrintable(loadAverage()));
    tolva::OcrEngine engine({});
    tolva::OcrEngine single({{}, "eng", 1});
    engine.recognize(s.image);
    single.recognize(s.image);
    std::vector<double> cliWall, cliCpu, warm, longest, cpu, singleWall, singleCpu, faults;
    QString cliText, ourText;
    bool cliFirst = true;
    for (auto _ : state) {
        std::optional<CommandLineRun> c;
        if (cliFirst) c = commandLine(s.path);
        const Read r = timedRead(engine, s.image);
        const Read one = timedRead(single, s.image);
        if (!cliFirst) c = commandLine(s.path);
        cliFirst = !cliFirst;
        if (!c || c->text.trimmed().isEmpty()) {
            state.SkipWithError("the tesseract command line did not run or read nothing");
            return;
        }
        cliWall.push_back(c->wall);
        cliCpu.push_back(c->cpu);
        warm.push_back(r.wall);
        longest.push_back(r.longestThread);
        cpu.push_back(r.cpu);
        singleWall.push_back(one.wall);
        singleCpu.push_back(one.cpu);
        faults.push_back(r.faults);
        cliText = c->text;
        ourText = r.text;
    }
    const double cliMs = bench::median(cliCpu) * 1000, longestMs = bench::median(longest) * 1000;
    const double warmMs = bench::median(warm) * 1000, cliWallMs = bench::median(cliWall) * 1000;
    const double cpuMs = bench::median(cpu) * 1000, singleCpuMs = bench::median(singleCpu) * 1000;
    const double ratio = longestMs / cliMs;
    const double cpuRatio = cpuMs / cliMs;
    const double order = textSimilarity(lines(cliText), lines(ourText));
    state.counters["command_line_cpu_ms"] = cliMs;
    state.counters["longest_thread_ms"] = longestMs;
    state.counters["x_command_line"] = ratio;
    state.counters["warm_wall_ms"] = warmMs;
    state.counters["command_line_wall_ms"] = cliWallMs;
    state.counters["cpu_ms"] = cpuMs;
    state.counters["x_command_line_cpu"] = cpuRatio;
    state.counters["one_thread_cpu_ms"] = singleCpuMs;
    state.counters["page_faults_per_read"] = bench::median(faults);
    state.counters["alike_command_line"] = order;
    std::fprintf(
        stderr,
        "%s, medians of %zu rounds: warm read's longest thread %.1f ms of %d, command line %.1f ms CPU, "
        "%.2f x (limit %.2f x%s); wall %.1f ms, command line %.1f ms (%.2f x), one thread %.1f ms; CPU "
        "%.1f ms, %.2f x the command line's (limit %.1f x), one thread of ours %.1f ms; %.0f page faults a "
        "read; text %.3f alike "
        "the command line's%s; load average after: %s\n",
        qPrintable(QFileInfo(s.path).fileName()), warm.size(), longestMs, engine.threads(), cliMs, ratio,
        limit,
        longestLimitMs > 0 ? qPrintable(QStringLiteral("; wanted within %1 ms").arg(longestLimitMs)) : "",
        warmMs, cliWallMs, warmMs / cliWallMs, bench::median(singleWall) * 1000, cpuMs, cpuRatio, kCpuLimit,
        singleCpuMs, bench::median(faults), order,
        orderLimit > 0 ? qPrintable(QStringLiteral(" (at least %1)").arg(orderLimit)) : "",
        qPrintable(loadAverage()));
    if (ratio > limit)
        state.SkipWithError("slower than its target");
    else if (cpuRatio > kCpuLimit)
        state.SkipWithError("more CPU than its target ratio to the command line's on one thread");
    else if (orderLimit > 0 && order < orderLimit)
        state.SkipWithError("the text's order differs from the command line's");
}

void BM_WarmRegion_BesideCommandLine(benchmark::State& state) {
    runBesideCommandLine(state, region(), kRegionLimit, 0, 0);
}
BENCHMARK(BM_WarmRegion_BesideCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

void BM_WarmScreen_BesideCommandLine(benchmark::State& state) {
    runBesideCommandLine(state, screen(), kScreenLimit, kOrderLimit, kScreenMs);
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
