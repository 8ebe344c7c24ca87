// Memory the real program gives back after use, on a real X server. Run it
// under the X11 harness:
//   tests/x11/run-under-x.sh --layout qhd -- build/test/bench/use_memory_bench
//
// Each round starts the program in a private home (welcome tour done), lets
// it go quiet, waits for the start's own quiet release (what it made ahead
// for the first snip goes back 30 s after start) and reads its idle resident
// set (the baseline, in the same run). Then a user's round of every feature, driven from outside as a user
// drives it (keys through xdotool, links through a second launch):
// 20 snips pinned (Ctrl+Alt+S and a drag), copy text over a window of text
// (Ctrl+Alt+O and a drag; its preview closed by its close button), the notepad with some typing, the
// calendar, the actions palette, the settings window, the translator with a text to translate, screen drawing
// on (a stroke) and off; then every window closed and every pin closed (Ctrl+Alt+Shift+X). After
// `TOLVA_BENCH_QUIET_SECONDS` (60 unless set) with nothing open, the resident set again, what it is made of
// (anonymous, file-backed, shared memory) beside idle, and how much of the text-recognition libraries is
// still resident. Then one snip, timed from its key to the overlay on the screen, with the page faults it
// took: what the next use pays for the memory given back.
//
// Targets: RSS after the quiet period at most 1.3 x idle, and the idle
// proportional set (PSS: shared pages divided among their processes) at most
// 16 MB (medians of TOLVA_BENCH_ROUNDS rounds, 3 unless set). The cost of a pin (RSS with 20
// pins less RSS with the first, per pin) is shown beside its pixel bytes.
// TOLVA_BENCH_STEPS limits the round to some features ("copytext" named
// twice or more: that many copies, each after the program let its
// recogniser go).
// TOLVA_BENCH_MAPS=1 lists the mappings that grew most from idle to after
// the quiet period (and from one pin to all); 2 also each anonymous mapping
// with over 256 kB resident (a thread's heap shows as one).
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <vector>

#include <unistd.h>
#include <xcb/xcb.h>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "bench_main.h"
#include "program_launch.h"
#include "same_run_ratio.h"
#include "tray_host.h"

namespace {

constexpr double kLimit = 1.3;
// The idle program's proportional set, at most.
constexpr double kIdlePssLimitMb = 16;
constexpr int kPins = 20;
constexpr QSize kPinRegion(640, 400);
// Longer than the program's own quiet period after a snip.
constexpr int kSettleMs = 10000;

int quietSeconds() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("TOLVA_BENCH_QUIET_SECONDS", &ok);
    return ok && seconds >= 0 ? seconds : 60;
}

// Processes the bench's own events (its text window) until `done` or the
// timeout.
template <typename Done>
bool waitFor(Done done, int timeoutMs = 15000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

void pumpFor(int ms) {
    waitFor([] { return false; }, ms);
}

bool run(const QString& program, const QStringList& args, QString* out = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000)) return false;
    if (!waitFor([&] { return p.state() == QProcess::NotRunning; }, 15000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool xdotool(const QStringList& args) { return run(QStringLiteral("xdotool"), args); }

bool visible(const QString& title) {
    QString out;
    run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^" + title + "$"}, &out);
    return !out.isEmpty();
}

// Closes the copied text's preview by its close button (the top right of
// the panel), as the user does; Escape reaches it only once it has the focus.
bool closePreview() {
    QString id, geometry;
    run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Copied text preview$"}, &id);
    id = id.section(u'\n', 0, 0);
    if (id.isEmpty() || !run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", id}, &geometry))
        return false;
    int width = 0;
    for (const QString& line : geometry.split(u'\n'))
        if (line.startsWith(QLatin1String("WIDTH="))) width = line.mid(6).toInt();
    return width > 0 &&
           xdotool({"mousemove", "--window", id, QString::number(width - 18), "18", "click", "1"});
}

bool drag(QPoint from, QPoint to) {
    const auto at = [](QPoint p) {
        return QStringList{"mousemove", QString::number(p.x()), QString::number(p.y())};
    };
    bool ok = xdotool(at(from)) && xdotool({"mousedown", "1"});
    for (int i = 1; ok && i <= 3; ++i) ok = xdotool(at(from + (to - from) * i / 3));
    return xdotool({"mouseup", "1"}) && ok;
}

// A mapped override-redirect window covering the whole screen at its place
// (the snip overlay back from its parking place).
bool overlayShown() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    bool found = false;
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr);
    const xcb_window_t* children = tree ? xcb_query_tree_children(tree) : nullptr;
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree) && !found; ++i) {
        auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        found = a && g && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE && g->x == 0 &&
                g->y == 0 && g->width == screen->width_in_pixels && g->height == screen->height_in_pixels;
        std::free(a);
        std::free(g);
    }
    std::free(tree);
    xcb_disconnect(c);
    return found;
}

// The resident kilobytes of each mapped file (and "[anon]", "[heap]"...),
// summed by name.
std::map<QByteArray, long> residentByMapping(qint64 pid) {
    std::map<QByteArray, long> byName;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly)) return byName;
    long* current = nullptr;
    for (const QByteArray& raw : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = raw.simplified().split(' ');
        if (fields.size() < 2) continue;
        if (fields[0].contains('-') && !fields[0].endsWith(':'))
            current = &byName[fields.size() > 5 ? fields.mid(5).join(' ') : QByteArray("[anon]")];
        else if (fields[0] == "Rss:" && current)
            *current += fields[1].toLong();
    }
    return byName;
}

// The mappings that grew most from `before` to `after`, for a look at what
// stayed.
void listGrowth(const std::map<QByteArray, long>& before, const std::map<QByteArray, long>& after) {
    std::vector<std::pair<long, QByteArray>> growth;
    for (const auto& [name, kb] : after) {
        const auto it = before.find(name);
        growth.emplace_back(kb - (it == before.end() ? 0 : it->second), name);
    }
    std::sort(growth.begin(), growth.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < std::min<std::size_t>(20, growth.size()) && growth[i].first > 100; ++i)
        std::fprintf(stderr, "  %+8.1f MB  %s\n", double(growth[i].first) / 1024,
                     growth[i].second.constData());
}

// The memory of a process from /proc, in MB.
struct Memory {
    double rss = 0, anon = 0, file = 0, shmem = 0;
    // Proportional set: shared pages divided among the processes mapping
    // them (the X server maps our shared segments too).
    double pss = 0;
    // Resident in the text-recognition libraries.
    double ocr = 0;
    std::map<QByteArray, long> byMapping;
};

Memory memoryOf(qint64 pid) {
    Memory m;
    m.rss = double(bench::statusField(pid, "VmRSS:")) / 1024;
    m.anon = double(bench::statusField(pid, "RssAnon:")) / 1024;
    m.file = double(bench::statusField(pid, "RssFile:")) / 1024;
    m.shmem = double(bench::statusField(pid, "RssShmem:")) / 1024;
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (rollup.open(QIODevice::ReadOnly))
        for (const QByteArray& line : rollup.readAll().split('\n'))
            if (line.startsWith("Pss:")) m.pss = line.mid(4).trimmed().split(' ').front().toDouble() / 1024;
    m.byMapping = residentByMapping(pid);
    for (const auto& [name, kb] : m.byMapping)
        for (const char* library : {"libtesseract", "liblept", "libZXing", "libphonenumber", "libprotobuf"})
            if (name.contains(library)) m.ocr += double(kb) / 1024;
    return m;
}

// Until the process has used no CPU for a second (at most 20 s).
void waitUntilQuiet(qint64 pid) {
    QElapsedTimer timer;
    timer.start();
    double last = bench::cpuSeconds(pid);
    while (timer.elapsed() < 20000) {
        pumpFor(1000);
        const double now = bench::cpuSeconds(pid);
        if (now == last) return;
        last = now;
    }
}

// The running program, its output read as it comes.
class Program {
public:
    explicit Program(const QTemporaryDir& home) : env_(bench::isolatedEnvironment(home)) {
        env_.insert("QT_LOGGING_RULES", "com.brellin.tarnwick.*=true");
        process_.setProcessEnvironment(env_);
        process_.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~Program() {
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(pid_t(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    bool start() {
        process_.start(bench::programPath(), {});
        return waitForOutput("Started Tarnwick", 1, 15000);
    }
    qint64 pid() const { return process_.processId(); }
    int count(const QByteArray& text) {
        output_ += process_.readAll();
        return int(output_.count(text));
    }
    bool waitForOutput(const QByteArray& text, int times, int timeoutMs = 15000) {
        return waitFor([&] { return count(text) >= times; }, timeoutMs);
    }
    // A second launch with `args`, as a launcher or the desktop runs it.
    bool launch(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(bench::programPath(), args);
        if (!waitFor([&] { return p.state() == QProcess::NotRunning; }, 10000)) {
            p.kill();
            p.waitForFinished(1000);
            return false;
        }
        return p.exitCode() == 0;
    }
    QByteArray tail() {
        count("");
        return output_.right(2000);
    }

private:
    QProcessEnvironment env_;
    QProcess process_;
    QByteArray output_;
};

// Whether the round includes `step` (TOLVA_BENCH_STEPS, a comma-separated
// list of pins, copytext, notes, calendar, palette, settings, translator,
// draw; all unless set): to see what each leaves behind.
bool wanted(const char* step) {
    const QString steps = qEnvironmentVariable("TOLVA_BENCH_STEPS");
    return steps.isEmpty() || steps.split(u',').contains(QLatin1String(step));
}

struct Round {
    Memory idle, onePin, pins, used, quiet;
    double idleAfterSeconds = 0;
    // The snip after the quiet period.
    double snipMs = 0;
    long snipFaults = 0;
    bool ok = false;
    QString failure;
};

#define STEP(cond, what)                                              \
    do {                                                              \
        if (!(cond)) {                                                \
            r.failure = QStringLiteral(what);                         \
            std::fprintf(stderr, "%s\n", program.tail().constData()); \
            return r;                                                 \
        }                                                             \
    } while (0)

Round round(QLabel& text) {
    Round r;
    QTemporaryDir home;
    // The translator asks once before it sends text; this user has agreed.
    bench::seedFinishedTour(home,
                            [](tolva::AppSettings& s) { s.translate.hasAcceptedNetworkTranslation = true; });
    Program program(home);
    if (!program.start()) {
        r.failure = QStringLiteral("the program did not start");
        return r;
    }
    const qint64 pid = program.pid();
    // The overlay windows made ahead (3 s after start) are part of idle; the
    // first snip's shared memory made ahead with them goes back with the
    // start's own quiet release (30 s later), after which the program is
    // idle as it stays: idle is read then, never while it holds the segment.
    QElapsedTimer sinceStart;
    sinceStart.start();
    pumpFor(4000);
    waitUntilQuiet(pid);
    waitFor([&] { return double(bench::statusField(pid, "RssShmem:")) / 1024 < 1.0; }, 60000);
    waitUntilQuiet(pid);
    r.idle = memoryOf(pid);
    r.idleAfterSeconds = double(sinceStart.elapsed()) / 1000;

    int overlays = 0;
    if (wanted("pins")) {
        // A snip of a region each, spread over the screen.
        for (int i = 0; i < kPins; ++i) {
            STEP(xdotool({"key", "ctrl+alt+s"}), "xdotool failed");
            STEP(program.waitForOutput("Selection overlay holds the keyboard.", ++overlays) &&
                     waitFor(overlayShown),
                 "the snip overlay did not open");
            const QPoint from(100 + (i * 67) % 1700, 100 + (i * 43) % 900);
            STEP(drag(from, from + QPoint(kPinRegion.width(), kPinRegion.height())), "xdotool failed");
            STEP(program.waitForOutput("Presented pin at", i + 1), "a snip made no pin");
            STEP(waitFor([] { return !overlayShown(); }), "the snip overlay stayed");
            // Read once the program went quiet, so that the snip's own
            // buffers (the capture's scratch, overlay windows) are gone.
            if (i == 0) {
                pumpFor(kSettleMs);
                r.onePin = memoryOf(pid);
            }
        }
        pumpFor(kSettleMs);
        r.pins = memoryOf(pid);
        if (qEnvironmentVariableIntValue("TOLVA_BENCH_MAPS")) {
            std::fprintf(stderr, "resident growth from one pin to %d (for all %d):\n", kPins, kPins - 1);
            listGrowth(r.onePin.byMapping, r.pins.byMapping);
        }
    }
    // "copytext" twice or more in TOLVA_BENCH_STEPS: each copy after the
    // program let the recogniser go, so that what a reload keeps shows.
    const int copies = std::max(
        wanted("copytext") ? 1 : 0,
        int(qEnvironmentVariable("TOLVA_BENCH_STEPS").split(u',').count(QStringLiteral("copytext"))));
    for (int copy = 0; copy < copies; ++copy) {
        if (copy > 0)
            STEP(program.waitForOutput("Closed the text recognition module", copy, 90000),
                 "the recogniser was not let go");
        // Over the bench's own window of text.
        text.show();
        text.raise();
        STEP(waitFor([&] { return text.isVisible() && visible(text.windowTitle()); }),
             "the text window did not show");
        pumpFor(300);
        STEP(xdotool({"key", "ctrl+alt+o"}), "xdotool failed");
        STEP(program.waitForOutput("Selection overlay holds the keyboard.", ++overlays) &&
                 waitFor(overlayShown),
             "the copy-text overlay did not open");
        const QRect area = text.geometry();
        STEP(drag(area.topLeft() + QPoint(5, 5), area.bottomRight() - QPoint(5, 5)), "xdotool failed");
        STEP(program.waitForOutput("Preview shows", copy + 1, 30000), "copy text showed no preview");
        STEP(waitFor([] { return visible(QStringLiteral("Copied text preview")); }), "no preview window");
        STEP(closePreview() && waitFor([] { return !visible(QStringLiteral("Copied text preview")); }),
             "the preview stayed");
        text.hide();
    }
    if (wanted("notes")) {
        // Typed in, then hidden again.
        STEP(program.launch({"tarnwick://notes"}) && waitFor([] { return visible("Notes"); }), "no notepad");
        xdotool({"type", "--delay", "5", "A note typed during the memory round."});
        STEP(program.launch({"tarnwick://notes"}) && waitFor([] { return !visible("Notes"); }),
             "the notepad stayed");
    }
    if (wanted("calendar")) {
        STEP(program.launch({"tarnwick://calendar"}) && waitFor([] { return visible("Mini Calendar"); }),
             "no calendar");
        STEP(program.launch({"tarnwick://calendar"}) && waitFor([] { return !visible("Mini Calendar"); }),
             "the calendar stayed");
    }
    if (wanted("palette")) {
        STEP(program.launch({"tarnwick://actions"}) && waitFor([] { return visible("Tarnwick Actions"); }),
             "no palette");
        xdotool({"key", "Escape"});
        STEP(waitFor([] { return !visible("Tarnwick Actions"); }), "the palette stayed");
    }
    if (wanted("settings")) {
        // A launch without arguments opens it.
        STEP(program.launch({}) && waitFor([] { return visible("Tarnwick Settings"); }),
             "no settings window");
        run(QStringLiteral("wmctrl"), {"-F", "-c", "Tarnwick Settings"});
        STEP(waitFor([] { return !visible("Tarnwick Settings"); }), "the settings window stayed");
    }
    if (wanted("translator")) {
        // With a text to translate (no network is needed: the translation
        // module is opened either way).
        STEP(program.launch({"tarnwick://translate"}) && waitFor([] { return visible("Translate"); }),
             "no translator");
        xdotool({"type", "--delay", "5", "Good morning"});
        STEP(program.waitForOutput("Opened the translation module", 1, 20000), "nothing was translated");
        run(QStringLiteral("wmctrl"), {"-F", "-c", "Translate"});
        STEP(waitFor([] { return !visible("Translate"); }), "the translator stayed");
    }
    if (wanted("draw")) {
        // On, a stroke, off.
        STEP(program.launch({"tarnwick://draw"}) && waitFor([] { return visible("Screen drawing"); }),
             "no drawing");
        pumpFor(500);
        drag(QPoint(300, 300), QPoint(900, 700));
        STEP(program.launch({"tarnwick://draw"}) && waitFor([] { return !visible("Screen drawing"); }),
             "the drawing stayed");
    }
    if (wanted("pins")) {
        // Every pin closed.
        STEP(xdotool({"key", "ctrl+alt+shift+x"}), "xdotool failed");
        STEP(program.waitForOutput("Closed pin", kPins), "the pins stayed");
    }
    pumpFor(500);
    r.used = memoryOf(pid);

    pumpFor(quietSeconds() * 1000);
    r.quiet = memoryOf(pid);
    if (qEnvironmentVariableIntValue("TOLVA_BENCH_MAPS") > 1) {
        QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
        if (smaps.open(QIODevice::ReadOnly)) {
            QByteArray header;
            for (const QByteArray& line : smaps.readAll().split('\n')) {
                const QList<QByteArray> f = line.simplified().split(' ');
                if (f.size() < 2) continue;
                if (f[0].contains('-') && !f[0].endsWith(':'))
                    header = line.simplified();
                else if (f[0] == "Rss:" && f[1].toLong() > 256 && header.split(' ').size() < 6)
                    std::fprintf(stderr, "  anonymous %s: %s kB resident\n", header.constData(),
                                 f[1].constData());
            }
        }
    }
    if (qEnvironmentVariableIntValue("TOLVA_BENCH_MAPS")) {
        std::fprintf(stderr, "resident growth from idle to after the quiet period:\n");
        listGrowth(r.idle.byMapping, r.quiet.byMapping);
    }
    {
        const long faults = bench::minorFaults(pid);
        QElapsedTimer timer;
        timer.start();
        STEP(xdotool({"key", "ctrl+alt+s"}), "xdotool failed");
        // Polled without pause: a millisecond matters here.
        bool shown = false;
        while (!shown && timer.elapsed() < 15000) shown = overlayShown();
        STEP(shown, "the snip overlay did not open after the quiet period");
        r.snipMs = double(timer.nsecsElapsed()) / 1e6;
        r.snipFaults = bench::minorFaults(pid) - faults;
        // Escape reaches it once it holds the keyboard.
        STEP(program.waitForOutput("Selection overlay holds the keyboard.", ++overlays),
             "the overlay took no keys");
        int escapes = 0;
        do {
            xdotool({"key", "Escape"});
            ++escapes;
        } while (!waitFor([] { return !overlayShown(); }, 3000) && escapes < 5);
        if (escapes > 1)
            std::fprintf(stderr, "the overlay after the quiet period took %d Escapes\n", escapes);
        STEP(!overlayShown(), "the snip overlay stayed");
    }
    r.ok = true;
    return r;
}

double medianOf(const std::vector<Round>& rounds, double (*field)(const Round&)) {
    std::vector<double> values;
    for (const Round& r : rounds) values.push_back(field(r));
    return bench::median(values);
}

void BM_RssAfterARoundOfUseBesideIdle(benchmark::State& state) {
    std::fprintf(stderr, "load average before: %s\n", qPrintable(bench::loadAverage()));
    bench::TrayHost tray;
    QLabel text(QStringLiteral("Copy this line of text\nand this second line"));
    text.setWindowTitle(QStringLiteral("Memory bench text"));
    QFont font = text.font();
    font.setPixelSize(28);
    text.setFont(font);
    text.setStyleSheet(QStringLiteral("background: white; color: black; padding: 20px"));
    text.setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    text.move(1500, 900);
    text.resize(600, 140);
    std::vector<Round> rounds;
    for (auto _ : state) {
        Round r = round(text);
        if (!r.ok) {
            state.SkipWithError(qPrintable(r.failure));
            return;
        }
        std::fprintf(
            stderr,
            "round: idle %.1f MB %.0f s after start (anon %.1f, file %.1f, shm %.1f; PSS %.1f MB); "
            "20 pins %.1f MB; closed %.1f MB; after %d s %.1f MB (anon %.1f, file %.1f, shm %.1f; PSS "
            "%.1f MB), text recognition libraries %.1f MB resident; a snip then %.1f ms, %ld minor "
            "faults\n",
            r.idle.rss, r.idleAfterSeconds, r.idle.anon, r.idle.file, r.idle.shmem, r.idle.pss, r.pins.rss,
            r.used.rss, quietSeconds(), r.quiet.rss, r.quiet.anon, r.quiet.file, r.quiet.shmem, r.quiet.pss,
            r.quiet.ocr, r.snipMs, r.snipFaults);
        rounds.push_back(r);
    }
    const double idle = medianOf(rounds, [](const Round& r) { return r.idle.rss; });
    const double quiet = medianOf(rounds, [](const Round& r) { return r.quiet.rss; });
    const double used = medianOf(rounds, [](const Round& r) { return r.used.rss; });
    const double anon = medianOf(rounds, [](const Round& r) { return r.quiet.anon - r.idle.anon; });
    const double file = medianOf(rounds, [](const Round& r) { return r.quiet.file - r.idle.file; });
    const double shmem = medianOf(rounds, [](const Round& r) { return r.quiet.shmem - r.idle.shmem; });
    // From the first pin on: what the first snip leaves for the next (the
    // grabber's segment, the overlay's windows) is no cost of each pin.
    const double perPin =
        medianOf(rounds, [](const Round& r) { return (r.pins.rss - r.onePin.rss) / (kPins - 1); });
    const double pinPixels = double(kPinRegion.width()) * kPinRegion.height() * 4 / (1024.0 * 1024.0);
    const double ocr = medianOf(rounds, [](const Round& r) { return r.quiet.ocr; });
    const double idlePss = medianOf(rounds, [](const Round& r) { return r.idle.pss; });
    const double quietPss = medianOf(rounds, [](const Round& r) { return r.quiet.pss; });
    state.counters["idle_PSS_MB"] = idlePss;
    state.counters["quiet_PSS_MB"] = quietPss;
    state.counters["idle_RSS_MB"] = idle;
    state.counters["closed_RSS_MB"] = used;
    state.counters["quiet_RSS_MB"] = quiet;
    state.counters["x_idle"] = quiet / idle;
    state.counters["anon_growth_MB"] = anon;
    state.counters["per_pin_MB"] = perPin;
    state.counters["snip_after_quiet_ms"] = medianOf(rounds, [](const Round& r) { return r.snipMs; });
    std::fprintf(
        stderr,
        "medians of %zu rounds: idle RSS %.1f MB; everything closed %.1f MB; %d s later %.1f MB "
        "(%.2f x idle, limit %.1f x): anonymous %+.1f MB, file-backed %+.1f MB, shared memory %+.1f MB; "
        "text-recognition libraries resident after it %.1f MB; a pin %.2f MB for %.2f MB "
        "of pixels; load average after: %s\n",
        rounds.size(), idle, used, quietSeconds(), quiet, quiet / idle, kLimit, anon, file, shmem, ocr,
        perPin, pinPixels, qPrintable(bench::loadAverage()));
    std::fprintf(stderr, "medians: idle PSS %.1f MB (limit %.0f MB), %d s after the round %.1f MB\n", idlePss,
                 kIdlePssLimitMb, quietSeconds(), quietPss);
    if (quiet / idle > kLimit)
        state.SkipWithError("memory after use above its target ratio to idle");
    else if (idlePss > kIdlePssLimitMb)
        state.SkipWithError("the idle program's proportional set above its limit");
}
// TOLVA_BENCH_ROUNDS rounds, 3 unless set.
int rounds() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TOLVA_BENCH_ROUNDS", &ok);
    return ok && n > 0 ? n : 3;
}
BENCHMARK(BM_RssAfterARoundOfUseBesideIdle)->Unit(benchmark::kMillisecond)->Iterations(rounds());

}  // namespace

int main(int argc, char** argv) { return bench::runOnXServer(argc, argv); }
