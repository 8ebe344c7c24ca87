// What the running program costs every other program's windows: the time
// from a key (pressed with XTest) to another client's screen-sized window on
// the screen, with the program not running (the floor), running idle, and
// with 10 pins open, in one run, beside the smallest Qt tray program idle
// (what any toolkit program costs the others). Two cases:
// - map: the client maps a ready window on the key (a program opening its
//   window);
// - repaint: the client fills its window, mapped under the pins before they
//   opened, with another colour on the key (a program drawing an update).
// A press counts as answered when a probe pixel shows the new colour on the
// screen. Idle is as on a user's desktop: a panel's system tray holds the
// program's icon (no notice of a missing tray is up), and the program is
// past the long quiet period after its start (what it readied for its first
// snip and its start's file pages given back). The floor and the idle
// program are measured in alternating blocks, a fresh program each time.
// Medians of each, their ratios to the floor, how often the idle program was
// woken per press, the load average, and the X server's resident memory with
// the program idle and with the pins are printed. The target: idle within
// 1.2x the floor. In the last block the X server's growth is read too: its
// resident memory just before the program starts, against it with the
// program idle past its longest quiet period (minutes: it may hold a buffer
// in the server a while after use, not for good), at most 8 MiB; and beside
// it, the growth while idle but still within that period.
// Run it under the X11 harness, e.g.
//   TOLVA_BUILD_DIR=build/test tests/x11/run-under-x.sh --layout qhd -- build/test/bench/other_window_bench
#include <poll.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include "core/app_settings.h"
#include "platform/linux/ini_defaults_store.h"
#include "program_launch.h"
#include "same_run_ratio.h"
#include "support/settings_store.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

using bench::median;

constexpr xcb_keysym_t kF9 = 0xffc6, kF10 = 0xffc7, kF11 = 0xffc8, kF12 = 0xffc9;
// Shift only: Control and Alt held together are the program's own wheel.
constexpr std::uint16_t kModifiers = XCB_MOD_MASK_SHIFT;
constexpr xcb_keysym_t kShiftL = 0xffe1;
constexpr std::uint32_t kDesktop = 0xc8c8c8;
constexpr std::uint32_t kMapped = 0x404040;
constexpr std::uint32_t kFillA = 0x205080, kFillB = 0x802050;

// The X server of the run's resident memory in MiB, 0 when it cannot be
// found.
double serverMegabytes() {
    const qint64 pid = bench::xServerPid();
    return pid ? double(bench::residentKilobytes(pid)) / 1024 : 0;
}

// This process's connection: the other program's windows, the key presses
// and the probe.
class Desk {
public:
    Desk() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        symbols_ = xcb_key_symbols_alloc(c_);
        ok_ = symbols_ != nullptr;
    }
    ~Desk() {
        for (xcb_window_t w : {desktop_, window_, under_})
            if (w) xcb_destroy_window(c_, w);
        if (symbols_) xcb_key_symbols_free(symbols_);
        xcb_disconnect(c_);
    }
    bool ok() const { return ok_; }
    int width() const { return screen_->width_in_pixels; }
    int height() const { return screen_->height_in_pixels; }

    void prepare() {
        // Stacked in the order made: the desktop, the window under the pins,
        // the window mapped on the key; the program's windows come above.
        desktop_ = makeWindow(kDesktop);
        xcb_map_window(c_, desktop_);
        under_ = makeWindow(kFillA);
        xcb_map_window(c_, under_);
        window_ = makeWindow(kMapped);
        for (const xcb_keysym_t candidate : {kF9, kF10, kF11, kF12}) {
            const xcb_keycode_t key = code(candidate);
            xcb_generic_error_t* e =
                xcb_request_check(c_, xcb_grab_key_checked(c_, 1, screen_->root, kModifiers, key,
                                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            std::free(e);
            if (!e) {
                key_ = candidate;
                break;
            }
        }
        sync();
    }

    bool shown() { return waitForProbe(kFillA, 3000).has_value(); }

    // From the key to the mapped window on the screen; unmapped again after.
    std::optional<double> mapOnKey() {
        const Clock::time_point sent = Clock::now();
        if (!pressAndWait()) return std::nullopt;
        xcb_map_window(c_, window_);
        xcb_flush(c_);
        const std::optional<Clock::time_point> shown = waitForProbe(kMapped, 3000);
        xcb_unmap_window(c_, window_);
        sync();
        waitForProbe(fill_, 3000);
        if (!shown) return std::nullopt;
        return msSince(sent, *shown);
    }

    // From the key to the window under the pins filled with its other colour.
    std::optional<double> repaintOnKey() {
        const Clock::time_point sent = Clock::now();
        if (!pressAndWait()) return std::nullopt;
        fill_ = fill_ == kFillA ? kFillB : kFillA;
        const xcb_gcontext_t gc = xcb_generate_id(c_);
        xcb_create_gc(c_, gc, under_, XCB_GC_FOREGROUND, &fill_);
        const xcb_rectangle_t all{0, 0, std::uint16_t(width()), std::uint16_t(height())};
        xcb_poly_fill_rectangle(c_, under_, gc, 1, &all);
        xcb_free_gc(c_, gc);
        xcb_flush(c_);
        const std::optional<Clock::time_point> shown = waitForProbe(fill_, 3000);
        if (!shown) return std::nullopt;
        return msSince(sent, *shown);
    }

    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

private:
    xcb_window_t makeWindow(std::uint32_t colour) {
        const xcb_window_t w = xcb_generate_id(c_);
        const std::uint32_t values[] = {colour, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, 0, 0, screen_->width_in_pixels,
                          screen_->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        return w;
    }

    xcb_keycode_t code(xcb_keysym_t sym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, sym);
        const xcb_keycode_t k = codes ? codes[0] : 0;
        std::free(codes);
        return k;
    }

    // Presses the client's key with XTest and waits until the key arrives.
    bool pressAndWait() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
        if (!key_) return false;
        const xcb_keycode_t mods[] = {code(kShiftL)};
        for (xcb_keycode_t m : mods) fake(XCB_KEY_PRESS, m);
        fake(XCB_KEY_PRESS, code(key_));
        fake(XCB_KEY_RELEASE, code(key_));
        for (xcb_keycode_t m : mods) fake(XCB_KEY_RELEASE, m);
        xcb_flush(c_);
        // Asleep until the server answers, as a program waits for its
        // events: a client spinning here would compete with the server for
        // the processor and time the machine's load instead.
        const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            xcb_generic_event_t* e = xcb_poll_for_event(c_);
            if (!e) {
                pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
                ::poll(&fd, 1, 100);
                continue;
            }
            const bool key = (e->response_type & 0x7f) == XCB_KEY_PRESS;
            std::free(e);
            if (key) return true;
        }
        return false;
    }

    void fake(std::uint8_t type, xcb_keycode_t key) {
        xcb_test_fake_input(c_, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    // A pixel near the bottom right corner, clear of the pins.
    std::optional<Clock::time_point> waitForProbe(std::uint32_t colour, int timeoutMs) {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            xcb_get_image_reply_t* r = xcb_get_image_reply(
                c_,
                xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, std::int16_t(width() - 40),
                              std::int16_t(height() - 40), 1, 1, ~0u),
                nullptr);
            std::uint32_t px = 0;
            if (r && xcb_get_image_data_length(r) >= 4)
                px = *reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(r));
            std::free(r);
            if ((px & 0xffffff) == colour) return Clock::now();
        }
        return std::nullopt;
    }

    xcb_connection_t* c_;
    xcb_screen_t* screen_ = nullptr;
    xcb_key_symbols_t* symbols_ = nullptr;
    xcb_window_t desktop_ = 0, window_ = 0, under_ = 0;
    xcb_keysym_t key_ = 0;
    std::uint32_t fill_ = kFillA;
    bool ok_ = false;
};

// The desktop's panel with its system tray (the freedesktop tray protocol
// with XEmbed), as a user's desktop has one: the program's tray icon is
// docked into it, so the program shows no window of its own and no notice
// that no tray is there. It sits at the top left, clear of the probe.
class Tray {
public:
    Tray() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        panel_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {0x303030, 1, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, panel_, screen->root, 0, 0, 240, 32, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c_, panel_);
        const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
        opcode_ = atom("_NET_SYSTEM_TRAY_OPCODE");
        xembed_ = atom("_XEMBED");
        xcb_set_selection_owner(c_, panel_, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = screen->root;
        manager.type = atom("MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = panel_;
        xcb_send_event(c_, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&manager));
        auto* owner = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection), nullptr);
        ok_ = owner && owner->owner == panel_;
        std::free(owner);
    }
    ~Tray() { xcb_disconnect(c_); }
    bool ok() const { return ok_; }
    int docked() const { return docked_; }

    // Docks the icons that ask, for `ms` milliseconds.
    void serve(int ms) {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        do {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
                    // SYSTEM_TRAY_REQUEST_DOCK is opcode 0.
                    if (m->type == opcode_ && m->format == 32 && m->data.data32[1] == 0)
                        dock(m->data.data32[2]);
                }
                std::free(e);
            }
            QThread::msleep(5);
        } while (Clock::now() < end);
    }

private:
    void dock(xcb_window_t icon) {
        const std::uint32_t size[] = {24, 24};
        xcb_reparent_window(c_, icon, panel_, std::int16_t(4 + 28 * docked_), 4);
        xcb_configure_window(c_, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_client_message_event_t notify{};
        notify.response_type = XCB_CLIENT_MESSAGE;
        notify.format = 32;
        notify.window = icon;
        notify.type = xembed_;
        notify.data.data32[0] = XCB_CURRENT_TIME;
        notify.data.data32[1] = 0;  // XEMBED_EMBEDDED_NOTIFY
        notify.data.data32[3] = panel_;
        xcb_send_event(c_, 0, icon, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_map_window(c_, icon);
        xcb_flush(c_);
        ++docked_;
    }
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return result;
    }

    xcb_connection_t* c_;
    xcb_window_t panel_ = 0;
    xcb_atom_t opcode_ = 0, xembed_ = 0;
    int docked_ = 0;
    bool ok_ = false;
};

// The program, started as a user would, past its welcome tour; pictures are
// pinned by a second launch with the file, as from a file manager.
class Program {
public:
    bool start() {
        if (!home_.isValid()) return false;
        env_ = bench::isolatedEnvironment(home_);
        tolva::IniDefaultsStore store(
            home_.filePath(QStringLiteral("config/com.brellin.tarnwick/defaults.ini")));
        tolva::AppSettings settings = tolva::AppSettings::defaults();
        settings.hasCompletedOnboarding = true;
        store.setValue(tolva::SettingsStore::settingsKey,
                       QByteArray::fromStdString(settings.toJson()->dump()));
        env_.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.brellin.tarnwick.*=true"));
        process_.setProcessEnvironment(env_);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(home_.filePath(QStringLiteral("output.log")));
        process_.start(bench::programPath(), {});
        if (!process_.waitForStarted(5000)) return false;
        return waitForOutput("Started Tarnwick", 1);
    }
    ~Program() { stop(); }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(2000);
    }
    bool pin(int i) {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 36) % 360, 160, 200));
        const QString file = home_.filePath(QStringLiteral("pin-%1.png").arg(i));
        if (!image.save(file)) return false;
        QProcess second;
        second.setProcessEnvironment(env_);
        second.start(bench::programPath(), {file});
        if (!second.waitForFinished(10000) || second.exitCode() != 0) return false;
        return waitForOutput("Presented pin at", i + 1);
    }
    qint64 pid() const { return process_.processId(); }
    QByteArray output() {
        QFile log(home_.filePath(QStringLiteral("output.log")));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

private:
    bool waitForOutput(const char* text, int count) {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            if (output().count(text) >= count) return true;
            QThread::msleep(20);
        }
        return false;
    }

    QTemporaryDir home_;
    QProcessEnvironment env_;
    QProcess process_;
};

// The smallest tray program Qt Widgets makes (bench/peer), idle with its
// icon docked: what any toolkit program on the desktop costs the others,
// the baseline beside the program's own figure.
class Peer {
public:
    bool start(Tray& tray) {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qt_widgets_peer"), {});
        if (!process_.waitForStarted(5000)) return false;
        for (int waited = 0; waited < 10000; waited += 100) {
            tray.serve(100);
            process_.waitForReadyRead(0);
            output_ += process_.readAll();
            if (output_.contains("Started peer")) break;
        }
        tray.serve(1500);
        return output_.contains("Started peer");
    }
    ~Peer() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(2000);
    }

private:
    QProcess process_;
    QByteArray output_;
};

// Presses per block; the floor and the idle program are measured in
// alternating blocks, so that a change in the machine's load during the run
// falls on both alike.
constexpr int kRounds = 20;
constexpr int kBlocks = 3;
constexpr double kServerGrowthLimitMb = 8;

struct Phase {
    std::vector<double> map, repaint;
    double serverMb = 0;
};

bool measure(Desk& desk, Phase& phase) {
    for (int i = 0; i < kRounds; ++i) {
        const std::optional<double> m = desk.mapOnKey();
        const std::optional<double> r = desk.repaintOnKey();
        if (!m || !r) return false;
        phase.map.push_back(*m);
        phase.repaint.push_back(*r);
    }
    phase.serverMb = serverMegabytes();
    return true;
}

// How often the program's threads were woken (context switches), by thread
// name, so that what still wakes it can be told apart.
std::map<QString, long> wakeups(qint64 pid) {
    std::map<QString, long> byName;
    for (const QString& t :
         QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/%1/task/%2/comm").arg(pid).arg(t));
        const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : t;
        byName[name] += bench::statusField(t.toLongLong(), "voluntary_ctxt_switches:") +
                        bench::statusField(t.toLongLong(), "nonvoluntary_ctxt_switches:");
    }
    return byName;
}

double loadAverage() {
    double load[1] = {0};
    return ::getloadavg(load, 1) == 1 ? load[0] : 0;
}

// Started and settled: its tray icon docked and checked, the work it leaves
// for after its start done and its long quiet period over, so that it is
// idle as a user's is.
std::optional<QString> startSettled(Program& program, Tray& tray) {
    if (!program.start()) return QStringLiteral("the program did not start");
    // Serves the tray until the program's log says `line`, at most `ms`.
    const auto serveUntil = [&](const char* line, int ms) {
        for (int waited = 0; waited < ms && !program.output().contains(line); waited += 100) tray.serve(100);
        return program.output().contains(line);
    };
    serveUntil("Tray icon check", 10000);
    tray.serve(1500);
    const QByteArray out = program.output();
    if (!out.contains("Tray icon check") || out.contains("No tray shows"))
        return QStringLiteral("the tray did not take the program's icon");
    // Past the long quiet period after its start (about 40 s), as a program
    // that has been running a while: what it prepared for its first snip and
    // the pages its start touched are given back then.
    if (!serveUntil("Long quiet period over", 60000))
        return QStringLiteral("the program did not come to rest within a minute of its start");
    tray.serve(500);
    return std::nullopt;
}

void append(std::vector<double>& to, const std::vector<double>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

void BM_OtherProgramsWindow_FloorIdleAndTenPins(benchmark::State& state) {
    Desk desk;
    if (!desk.ok()) return state.SkipWithError("no X server or key symbols");
    desk.prepare();
    if (!desk.shown()) return state.SkipWithError("the other program's windows did not show");
    // Made after the other program's windows: the panel stays above them.
    Tray tray;
    if (!tray.ok()) return state.SkipWithError("another system tray runs on this display");
    Phase floor, peer, idle, pins;
    std::map<QString, long> idleWakeups;
    int redirectedWithPins = 0;
    double floorMb = 0;
    double serverBeforeMb = 0, serverHeldMb = 0, serverSettledMb = 0;
    for (auto _ : state) {
        for (int block = 0; block < kBlocks; ++block) {
            Phase f, i;
            if (!measure(desk, f)) return state.SkipWithError("the other program's window did not show");
            append(floor.map, f.map);
            append(floor.repaint, f.repaint);
            floorMb = f.serverMb;
            {
                Peer qtPeer;
                Phase q;
                if (!qtPeer.start(tray)) return state.SkipWithError("the Qt tray program did not start");
                if (!measure(desk, q)) return state.SkipWithError("the other program's window did not show");
                append(peer.map, q.map);
                append(peer.repaint, q.repaint);
            }
            Program program;
            if (block == kBlocks - 1) serverBeforeMb = serverMegabytes();
            if (const std::optional<QString> error = startSettled(program, tray))
                return state.SkipWithError(error->toStdString().c_str());
            const std::map<QString, long> before = wakeups(program.pid());
            if (!measure(desk, i)) return state.SkipWithError("the other program's window did not show");
            for (const auto& [name, count] : wakeups(program.pid())) {
                const auto was = before.find(name);
                idleWakeups[name] += count - (was == before.end() ? 0 : was->second);
            }
            append(idle.map, i.map);
            append(idle.repaint, i.repaint);
            idle.serverMb = i.serverMb;
            if (block < kBlocks - 1) continue;
            // Idle for minutes: past the longest quiet period since its
            // start (the segment prepared for the first snip counts as a
            // use), after which it keeps nothing in the server for a snip.
            serverHeldMb = serverMegabytes();
            for (int waited = 0; waited < 240000 && !program.output().contains("Longest quiet period over");
                 waited += 250)
                tray.serve(250);
            if (!program.output().contains("Longest quiet period over"))
                return state.SkipWithError(
                    "the program's longest quiet period did not end within four minutes");
            tray.serve(500);
            serverSettledMb = serverMegabytes();
            for (int p = 0; p < 10; ++p)
                if (!program.pin(p)) {
                    std::fprintf(stderr, "%s\n", program.output().constData());
                    return state.SkipWithError("a pin did not open");
                }
            tray.serve(500);
            for (int b = 0; b < kBlocks; ++b)
                if (!measure(desk, pins))
                    return state.SkipWithError("the other program's window did not show");
            // The program says how many foreign windows it keeps readable
            // (redirected) under its own: each costs the server a pixmap of
            // its size, and its every update is copied once more.
            const QByteArray out = program.output();
            const QByteArray marker = "Foreign windows kept readable under ours: ";
            const qsizetype at = out.lastIndexOf(marker);
            redirectedWithPins =
                at < 0 ? 0 : out.mid(at + marker.size()).split('\n').front().trimmed().toInt();
        }
        Phase last;
        QThread::msleep(500);
        if (!measure(desk, last)) return state.SkipWithError("the other program's window did not show");
        append(floor.map, last.map);
        append(floor.repaint, last.repaint);
    }
    const double fm = median(floor.map), fr = median(floor.repaint);
    const double im = median(idle.map), ir = median(idle.repaint);
    const double pm = median(pins.map), pr = median(pins.repaint);
    const double qm = median(peer.map), qr = median(peer.repaint);
    state.counters["qt_peer_map_ms"] = qm;
    state.counters["qt_peer_repaint_ms"] = qr;
    state.counters["floor_map_ms"] = fm;
    state.counters["idle_map_ms"] = im;
    state.counters["pins_map_ms"] = pm;
    state.counters["floor_repaint_ms"] = fr;
    state.counters["idle_repaint_ms"] = ir;
    state.counters["pins_repaint_ms"] = pr;
    state.counters["idle_map_x_floor"] = fm > 0 ? im / fm : 0;
    state.counters["idle_repaint_x_floor"] = fr > 0 ? ir / fr : 0;
    state.counters["pins_map_x_floor"] = fm > 0 ? pm / fm : 0;
    state.counters["pins_repaint_x_floor"] = fr > 0 ? pr / fr : 0;
    const double presses = double(2 * kRounds * kBlocks);
    long allWakeups = 0;
    QString byThread;
    for (const auto& [name, count] : idleWakeups) {
        allWakeups += count;
        if (count > 0)
            byThread += QStringLiteral("%1%2 %3")
                            .arg(byThread.isEmpty() ? "" : ", ", name)
                            .arg(double(count) / presses, 0, 'f', 2);
    }
    state.counters["idle_wakeups_per_press"] = double(allWakeups) / presses;
    state.counters["server_mb_idle"] = idle.serverMb;
    state.counters["server_mb_before_program"] = serverBeforeMb;
    state.counters["server_growth_held_mb"] = serverHeldMb - serverBeforeMb;
    state.counters["server_growth_idle_minutes_mb"] = serverSettledMb - serverBeforeMb;
    state.counters["server_mb_pins"] = pins.serverMb;
    std::fprintf(
        stderr,
        "other_window_bench: %dx%d, load average %.2f, medians of %zu presses each. Map: floor %.2f ms, "
        "idle %.2f ms (%.2fx), 10 pins %.2f ms (%.2fx), a minimal Qt tray program idle %.2f ms (%.2fx). "
        "Repaint under the pins: floor %.2f ms, idle %.2f ms (%.2fx), 10 pins %.2f ms (%.2fx), the Qt "
        "tray program %.2f ms (%.2fx). The idle program woke %.2f times a press (%s). X server: "
        "%.1f MiB floor, %.1f MiB idle, %.1f MiB with 10 pins (%.2f MiB a pin); foreign windows redirected "
        "under the pins: %d\n",
        desk.width(), desk.height(), loadAverage(), idle.map.size(), fm, im, im / fm, pm, pm / fm, qm,
        qm / fm, fr, ir, ir / fr, pr, pr / fr, qr, qr / fr, double(allWakeups) / presses,
        qUtf8Printable(byThread), floorMb, idle.serverMb, pins.serverMb, (pins.serverMb - idle.serverMb) / 10,
        redirectedWithPins);
    state.counters["redirected_with_pins"] = redirectedWithPins;
    std::fprintf(
        stderr,
        "other_window_bench: X server growth with the program idle for minutes: %.1f MiB (limit %.0f "
        "MiB; %.1f MiB before it started, %.1f MiB once idle for minutes); within its longest quiet "
        "period %+.1f MiB\n",
        serverSettledMb - serverBeforeMb, kServerGrowthLimitMb, serverBeforeMb, serverSettledMb,
        serverHeldMb - serverBeforeMb);
    QStringList missed;
    if (fm > 0 && im / fm > 1.2)
        missed << QStringLiteral("idle %1x the floor, more than 1.2x").arg(im / fm, 0, 'f', 2);
    if (serverSettledMb - serverBeforeMb > kServerGrowthLimitMb)
        missed << QStringLiteral(
                      "the X server grew by %1 MiB with the program idle for minutes, more than %2 MiB")
                      .arg(serverSettledMb - serverBeforeMb, 0, 'f', 1)
                      .arg(kServerGrowthLimitMb);
    if (!missed.isEmpty()) state.SkipWithError(missed.join(QStringLiteral("; ")).toStdString().c_str());
}
BENCHMARK(BM_OtherProgramsWindow_FloorIdleAndTenPins)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr,
                     "other_window_bench needs an X server (run it under tests/x11/run-under-x.sh)\n");
        return 0;
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
