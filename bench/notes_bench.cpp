// The notepad with a long note, beside a short one in the same run: opening
// it (the window shown and the spell checking that follows, with the real
// dictionary of Enchant), a keystroke in the middle of what it shows, with
// the save that follows, scrolling, and ten seconds left alone with the
// caret blinking. The notes are made of the dictionary's own
// words, one in ten misspelled and a few accented, in lines of 70 to 470
// characters; the baseline is such a note of 2 KB, the measures the same
// words to 5 MB, 5 MiB in a single line, and a million short lines ("x\n",
// 2 MB: whatever costs per paragraph shows there).
//
// What counts is the longest the GUI thread is held at once (counter
// `longest_ms`: the longest single event it handled, or call the benchmark
// made, while opening, typing and scrolling), since that is how long the program does
// not answer; `open_ms` is all the work of opening together, `key_ms` the
// keystroke (`key_work_ms` with what it leaves for later, its painting
// among it; `key_after_save_ms` a keystroke once the note is saved),
// `save_ms` the save that follows it 0.35 s later (the whole note
// written and synced through AtomicFile on the GUI thread: the disk's
// latency, which the short note's save shows beside it), `scroll_ms` the
// longest of a few pages down and a jump to the middle of the note, and
// `idle_cpu_pct` the GUI thread's time over 10 s with the notepad open, in
// front, its caret blinking and nothing typed (per cent of one core).
// Then the real program (this build's, or TOLVA_BUILD_DIR's) with the
// notepad open in front on the short note and on the 5 MiB line, left alone
// 10 s: `program_idle_cpu_pct`, the whole process's share of a core, and
// `launch_ms`, a second launch's wait for its answer after it (targets: at
// most 1 % or twice the short note's, and under a second).
// Targets, the same for the 5 MB note of lines and for 5 MiB in one line:
// the GUI thread never held over 100 ms at once (the save apart), and under
// 1 % of a core while idle; for the million lines also a key shown within
// 16 ms, before and after a save, and the save landed within a second of
// the key (`saved_after_key_ms`).
//
// Run it on an X server (tests/x11/run-under-x.sh bench/notes_bench);
// NOTES_BENCH_TELL=1 prints every stretch over 30 ms as it happens.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include "fakes/fake_alert_presenter.h"
#include "fakes/fake_panel_services.h"
#include "fakes/scripted_save_prompt.h"
#include "notes/notes_content_view.h"
#include "notes/notes_store.h"
#include "notes/notes_window_controller.h"
#include "platform/linux/enchant_spell_checker.h"
#include "program_launch.h"
#include "support/dialogs.h"
#include "support/hud.h"
#include "x11/support/dictionary_notes.h"

namespace {

using namespace tolva;

// The application, timing every event it hands out from the event loop.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_ > 0) return QApplication::notify(receiver, event);
        ++depth_;
        const qint64 start = clock.nsecsElapsed();
        const bool done = QApplication::notify(receiver, event);
        const qint64 ns = clock.nsecsElapsed() - start;
        if (qEnvironmentVariableIsSet("NOTES_BENCH_TELL") && ns > 30'000'000)
            std::fprintf(stderr, "  %.1f ms: event %d to %s\n", double(ns) / 1e6, int(event->type()),
                         receiver->metaObject()->className());
        count(ns);
        --depth_;
        return done;
    }

    void count(qint64 ns) {
        longest = std::max(longest, ns);
        busy += ns;
        if (ns > 2'000'000) lastLong = clock.nsecsElapsed();
    }

    QElapsedTimer clock;
    qint64 longest = 0;  // the longest single stretch
    qint64 busy = 0;     // all the stretches together
    qint64 lastLong = 0;

private:
    int depth_ = 0;
};

TimedApplication* timedApp() { return static_cast<TimedApplication*>(QCoreApplication::instance()); }

// Runs `call` as one stretch of the GUI thread and counts it.
template <typename Call>
qint64 held(Call call) {
    QElapsedTimer clock;
    clock.start();
    call();
    const qint64 ns = clock.nsecsElapsed();
    if (qEnvironmentVariableIsSet("NOTES_BENCH_TELL") && ns > 30'000'000)
        std::fprintf(stderr, "  %.1f ms: a call\n", double(ns) / 1e6);
    timedApp()->count(ns);
    return ns;
}

// Lets the event loop run until no event has held it over 2 ms for 300 ms:
// whatever the notepad left for later (its checking in slices, the note
// going in by pieces) has run.
void settle() {
    TimedApplication* app = timedApp();
    const qint64 start = app->clock.nsecsElapsed();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const qint64 now = app->clock.nsecsElapsed();
        if (now - start > 300'000'000 && now - app->lastLong > 300'000'000) return;
    }
}

// The dictionary's words, with a few accented ones.
const QStringList& noteWords() {
    static const QStringList words =
        test::dictionaryWords() +
        QStringList{QStringLiteral("café"), QStringLiteral("naïve"), QStringLiteral("résumé")};
    return words;
}

// A note of about `chars` characters; one line when `oneLine`.
QString makeNote(qsizetype chars, bool oneLine) { return test::noteOfWords(noteWords(), chars, oneLine); }

qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The GUI thread's share of one core while the event loop runs alone for
// `seconds`, the editor holding the keyboard so that its caret blinks.
double idleCpuPercent(QPlainTextEdit* editor, double seconds) {
    editor->window()->activateWindow();
    editor->setFocus(Qt::OtherFocusReason);
    QElapsedTimer wait;
    wait.start();
    while (!editor->hasFocus() && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!editor->hasFocus()) std::fprintf(stderr, "  the editor did not get the keyboard: no caret blinks\n");
    settle();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    const qint64 before = threadCpuNs();
    loop.exec();
    return double(threadCpuNs() - before) / (seconds * 1e9) * 100;
}

struct Figures {
    std::vector<double> longest, open, key, keyWork, keyAfterSave, save, scroll;
    double idleCpu = -1;
};

void openTypeAndSave(benchmark::State& state, const char* name, const QString& note) {
    Figures figures;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.txt"));
        {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(note.toUtf8());
        }
        FakePanelServices services;
        FakeAlertPresenter alerts;
        Dialogs dialogs{alerts, services.focus};
        HUD hud{services.scheduler, [] { return false; }, [] { return QPoint(5, 5); }};
        ScriptedSavePrompt savePrompt;
        NotesWindowController notes(
            NotesWindowController::Services{
                services.settings, services.scheduler, services.focus, services.windows, dialogs, hud,
                services.defaults, savePrompt, [] { return QPoint(10, 10); },
                []() -> std::unique_ptr<ISpellChecker> {
                    return EnchantSpellChecker::forLocale(QLocale(QLocale::English));
                }},
            std::make_unique<NotesStore>(NotesFileStore(QUrl::fromLocalFile(path)), services.scheduler));
        settle();
        timedApp()->longest = 0;
        timedApp()->busy = 0;
        state.ResumeTiming();

        held([&] { notes.show(); });
        settle();
        const double openMs = double(timedApp()->busy) / 1e6;

        // A keystroke in the middle of what shows.
        QPlainTextEdit* editor = notes.content()->textView();
        const QTextCursor middle = editor->cursorForPosition(editor->viewport()->rect().center());
        editor->setTextCursor(middle);
        const auto typeX = [&] {
            return held([&] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                QCoreApplication::sendEvent(editor, &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                QCoreApplication::sendEvent(editor, &release);
            });
        };
        // The key and all it leaves for later (its painting, the checking
        // of its paragraph): what it takes to show.
        const auto keyWork = [&] {
            const qint64 before = timedApp()->busy;
            const qint64 key = typeX();
            settle();
            return std::pair{key, timedApp()->busy - before};
        };
        const auto [keyNs, keyWorkNs] = keyWork();
        const double longestMs = double(timedApp()->longest) / 1e6;
        const qint64 saveNs = held([&] { services.scheduler.advance(NotesStore::kSaveDelay); });
        settle();
        timedApp()->longest = 0;  // the save is the disk's, counted on its own
        // A key once the note has been saved; then saved again.
        const auto [afterSaveNs, afterSaveWorkNs] = keyWork();
        const double longestAfterSaveMs = double(timedApp()->longest) / 1e6;
        held([&] { services.scheduler.advance(NotesStore::kSaveDelay); });
        settle();
        timedApp()->longest = 0;

        // Pages down, then the scroll bar dragged to the middle of the note.
        qint64 scrollNs = 0;
        for (int page = 0; page < 5; ++page) {
            scrollNs = std::max(scrollNs, held([&] {
                                    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
                                    QCoreApplication::sendEvent(editor, &press);
                                }));
            settle();
        }
        QScrollBar* bar = editor->verticalScrollBar();
        scrollNs = std::max(scrollNs, held([&] { bar->setValue((bar->minimum() + bar->maximum()) / 2); }));
        settle();
        const double longestWithScrollMs = std::max(double(timedApp()->longest) / 1e6, longestAfterSaveMs);

        state.PauseTiming();
        if (figures.idleCpu < 0) figures.idleCpu = idleCpuPercent(editor, 10);
        figures.longest.push_back(std::max(longestMs, longestWithScrollMs));
        figures.open.push_back(openMs);
        figures.key.push_back(double(keyNs) / 1e6);
        figures.keyWork.push_back(double(std::max(keyWorkNs, afterSaveWorkNs)) / 1e6);
        figures.keyAfterSave.push_back(double(afterSaveNs) / 1e6);
        figures.save.push_back(double(saveNs) / 1e6);
        figures.scroll.push_back(double(scrollNs) / 1e6);
        QFile saved(path);
        saved.open(QIODevice::ReadOnly);
        const QByteArray bytes = saved.readAll();
        const QByteArray original = note.toUtf8();
        if (bytes.size() != original.size() + 2 || bytes.count('\n') != original.count('\n') ||
            bytes.count('x') != original.count('x') + 2)
            state.SkipWithError("the keystroke was not saved as typed");
        state.ResumeTiming();
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["longest_ms"] = median(figures.longest);
    state.counters["open_ms"] = median(figures.open);
    state.counters["key_ms"] = median(figures.key);
    state.counters["key_work_ms"] = median(figures.keyWork);
    state.counters["key_after_save_ms"] = median(figures.keyAfterSave);
    state.counters["save_ms"] = median(figures.save);
    state.counters["scroll_ms"] = median(figures.scroll);
    state.counters["idle_cpu_pct"] = figures.idleCpu;
    std::fprintf(
        stderr,
        "%s: longest %.1f ms, opening %.1f ms of work, keystroke %.1f ms (%.1f ms with what it left for "
        "later; %.1f ms once saved), save %.1f ms, scroll %.1f ms (medians); idle %.2f %% of a core over "
        "10 s\n",
        name, median(figures.longest), median(figures.open), median(figures.key), median(figures.keyWork),
        median(figures.keyAfterSave), median(figures.save), median(figures.scroll), figures.idleCpu);
}

double baselineLongestMs = 0;
double baselineSaveMs = 0;

// The limits every large note keeps.
void checkLimits(benchmark::State& state, const char* name) {
    if (baselineLongestMs > 0)
        state.counters["x_baseline"] = state.counters["longest_ms"] / baselineLongestMs;
    if (baselineSaveMs > 0) state.counters["save_x_baseline"] = state.counters["save_ms"] / baselineSaveMs;
    if (state.counters["longest_ms"] > 100) {
        std::fprintf(stderr, "%s: the GUI thread was held %.0f ms at once (target 100 ms)\n", name,
                     double(state.counters["longest_ms"]));
        state.SkipWithError("the GUI thread was held over 100 ms at once");
    } else if (state.counters["idle_cpu_pct"] > 1) {
        std::fprintf(stderr, "%s: %.1f %% of a core while idle (target under 1 %%)\n", name,
                     double(state.counters["idle_cpu_pct"]));
        state.SkipWithError("the idle notepad kept the GUI thread busy");
    }
}

void BM_BaselineShortNote(benchmark::State& state) {
    openTypeAndSave(state, "short note", makeNote(2000, false));
    baselineLongestMs = state.counters["longest_ms"];
    baselineSaveMs = state.counters["save_ms"];
}
BENCHMARK(BM_BaselineShortNote)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FiveMegabyteNote(benchmark::State& state) {
    openTypeAndSave(state, "5 MB note", makeNote(5'000'000, false));
    checkLimits(state, "BM_FiveMegabyteNote");
}
BENCHMARK(BM_FiveMegabyteNote)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FiveMegabyteSingleLine(benchmark::State& state) {
    openTypeAndSave(state, "5 MB line", makeNote(5'242'880, true));
    checkLimits(state, "BM_FiveMegabyteSingleLine");
}
BENCHMARK(BM_FiveMegabyteSingleLine)->Iterations(2)->Unit(benchmark::kMillisecond);

// A million short lines ("x\n"): every cost that follows the number of
// paragraphs shows here. Beyond the limits above, a key (with its painting)
// takes at most a frame, before and after a save, and the save lands within
// a second of the last key.
void BM_MillionShortLines(benchmark::State& state) {
    QString note;
    note.reserve(2'000'000);
    for (int i = 0; i < 1'000'000; ++i) note += QStringLiteral("x\n");
    openTypeAndSave(state, "1,000,000 lines", note);
    checkLimits(state, "BM_MillionShortLines");
    const double keyMs = state.counters["key_work_ms"];
    const double savedAfterMs = NotesStore::kSaveDelay * 1000 + state.counters["save_ms"];
    state.counters["saved_after_key_ms"] = savedAfterMs;
    if (state.error_occurred()) return;
    if (keyMs > 16) {
        std::fprintf(stderr, "BM_MillionShortLines: a key took %.1f ms to show (target 16 ms)\n", keyMs);
        state.SkipWithError("a key took over 16 ms");
    } else if (savedAfterMs > 1000) {
        std::fprintf(stderr, "BM_MillionShortLines: saved %.0f ms after the key (target 1 s)\n",
                     savedAfterMs);
        state.SkipWithError("the save landed over a second after the key");
    }
}
BENCHMARK(BM_MillionShortLines)->Iterations(2)->Unit(benchmark::kMillisecond);

// The real program, as a user runs it, with the notepad open in front on
// `note` and left alone for 10 s: the share of a core the whole process
// takes meanwhile (`program_idle_cpu_pct`, the caret blinking), and how long
// a launch then waits for its answer (`launch_ms`).
double programBaselineIdle = -1;

void programLeftAlone(benchmark::State& state, const char* name, const QString& note) {
    double idle = -1, launchMs = -1;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir home;
        bench::seedFinishedTour(home);
        QDir().mkpath(home.filePath(QStringLiteral("data/com.brellin.tarnwick")));
        {
            QFile file(home.filePath(QStringLiteral("data/com.brellin.tarnwick/notes.txt")));
            file.open(QIODevice::WriteOnly);
            file.write(note.toUtf8());
        }
        const QProcessEnvironment env = bench::isolatedEnvironment(home);
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(bench::programPath(), {});
        if (!bench::waitUntilStarted(program)) {
            state.SkipWithError("the program did not start");
            break;
        }
        // Its log is read all along, so that a full pipe never holds it.
        const auto runFor = [&](int ms) {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < ms) {
                program.waitForReadyRead(50);
                program.readAll();
            }
        };
        const auto run = [&](const QStringList& arguments, int timeoutMs) {
            QProcess other;
            other.setProcessEnvironment(env);
            other.start(arguments.front(), arguments.mid(1));
            QElapsedTimer clock;
            clock.start();
            while (!other.waitForFinished(20) && other.state() != QProcess::NotRunning &&
                   clock.elapsed() < timeoutMs)
                program.readAll();
            const bool done = other.state() == QProcess::NotRunning && other.exitCode() == 0;
            if (!done) other.kill();
            other.waitForFinished(1000);
            return done;
        };
        run({bench::programPath(), QStringLiteral("tarnwick://notes")}, 60000);
        if (!run({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--sync"),
                  QStringLiteral("--name"), QStringLiteral("^Notes$"), QStringLiteral("windowactivate"),
                  QStringLiteral("--sync")},
                 60000)) {
            state.SkipWithError("the notepad did not show");
            break;
        }
        runFor(5000);  // the spell checking and what opening left for later
        const double before = bench::cpuSeconds(program.processId());
        runFor(10000);
        idle = (bench::cpuSeconds(program.processId()) - before) / 10 * 100;
        QElapsedTimer answer;
        answer.start();
        if (!run({bench::programPath(), QStringLiteral("tarnwick://media/hide")}, 1500))
            state.SkipWithError("a launch was not answered");
        launchMs = double(answer.nsecsElapsed()) / 1e6;
        program.terminate();
        while (!program.waitForFinished(50)) program.readAll();
        state.ResumeTiming();
    }
    state.counters["program_idle_cpu_pct"] = idle;
    state.counters["launch_ms"] = launchMs;
    std::fprintf(
        stderr,
        "%s: the program took %.2f %% of a core over 10 s with the notepad open; a launch took %.0f ms\n",
        name, idle, launchMs);
}

void BM_ProgramBaselineShortNote(benchmark::State& state) {
    programLeftAlone(state, "program, short note", makeNote(2000, false));
    programBaselineIdle = state.counters["program_idle_cpu_pct"];
}
BENCHMARK(BM_ProgramBaselineShortNote)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ProgramFiveMegabyteSingleLine(benchmark::State& state) {
    programLeftAlone(state, "program, 5 MB line", makeNote(5'242'880, true));
    if (programBaselineIdle >= 0)
        state.counters["idle_minus_baseline"] = state.counters["program_idle_cpu_pct"] - programBaselineIdle;
    if (state.counters["program_idle_cpu_pct"] > std::max(1.0, 2 * programBaselineIdle))
        state.SkipWithError("the idle program kept a core busy");
    else if (state.counters["launch_ms"] > 1000)
        state.SkipWithError("a launch waited over a second");
}
BENCHMARK(BM_ProgramFiveMegabyteSingleLine)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "notes_bench needs an X server (run it under tests/x11/run-under-x.sh)\n");
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    TimedApplication app(argc, argv);
    app.clock.start();
    {
        QElapsedTimer clock;
        clock.start();
        const auto dictionary = EnchantSpellChecker::forLocale(QLocale(QLocale::English));
        std::fprintf(stderr, "Opening the dictionary: %.1f ms\n", double(clock.nsecsElapsed()) / 1e6);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
