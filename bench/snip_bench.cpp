// From the snip shortcut to the frozen overlay on screen, for the real
// program on a real X server, with its "Capturing…" toast up as in every
// snip, once with a system tray (trayer) for its icon and once without. Run
// it under the X11 harness on one display and on two 4K displays, e.g.
//   TOLVA_BUILD_DIR=build/test tests/x11/run-under-x.sh --layout qhd -- build/test/bench/snip_bench
//   TOLVA_BUILD_DIR=build/test tests/x11/run-under-x.sh --layout twin-4k -- build/test/bench/snip_bench
// Beside it in the same run:
// - the baseline: the same key sent the same way (xdotool) to a plain key
//   grab of this process, which is the part of the measure that is only
//   sending the key;
// - a peer screenshot tool's own capture overlay, when one is named in
//   TOLVA_PEER_CAPTURE_COMMAND (the command line that opens its capture
//   overlay) and installed; the measure is skipped otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "core/app_settings.h"
#include "platform/linux/ini_defaults_store.h"
#include "support/settings_store.h"

namespace {

using Clock = std::chrono::steady_clock;

// Watches the root window for top-level windows being mapped and unmapped,
// on a connection of its own.
class MapWatcher {
public:
    MapWatcher() : c_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
    }
    ~MapWatcher() { xcb_disconnect(c_); }

    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return root_; }

    void drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
    }
    // Waits for an override-redirect top-level window as large as a
    // monitor to come onto the desktop (an overlay; a toast is small):
    // mapped, or, when it was kept mapped off the desktop since the last
    // snip, moved onto it. Answers when it did, or nothing after
    // `timeoutMs`. With `windowClass`, only windows of that class count
    // (helper windows of other clients do not).
    std::optional<Clock::time_point> waitForOverlayMap(int timeoutMs, const QByteArray& windowClass = {}) {
        return waitFor(timeoutMs, [this, windowClass](xcb_generic_event_t* e) {
            xcb_window_t window = 0;
            const int type = e->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
                if (!map->override_redirect) return false;
                xcb_get_geometry_reply_t* g =
                    xcb_get_geometry_reply(c_, xcb_get_geometry(c_, map->window), nullptr);
                const bool shown = g && isOverlayPlace(g->x, g->y, g->width, g->height);
                std::free(g);
                if (shown) window = map->window;
            } else if (type == XCB_CONFIGURE_NOTIFY) {
                const auto* moved = reinterpret_cast<xcb_configure_notify_event_t*>(e);
                if (moved->override_redirect && moved->window != overlay_ &&
                    isOverlayPlace(moved->x, moved->y, moved->width, moved->height) &&
                    isMapped(moved->window))
                    window = moved->window;
            }
            if (!window || (!windowClass.isEmpty() && !classOf(window).contains(windowClass))) return false;
            overlay_ = window;
            return true;
        });
    }
    // Waits until the overlay window last seen coming is unmapped, gone or
    // moved off the desktop.
    std::optional<Clock::time_point> waitForOverlayUnmap(int timeoutMs) {
        const std::optional<Clock::time_point> gone = waitFor(timeoutMs, [this](xcb_generic_event_t* e) {
            const int type = e->response_type & 0x7f;
            if (type == XCB_UNMAP_NOTIFY)
                return reinterpret_cast<xcb_unmap_notify_event_t*>(e)->window == overlay_;
            if (type == XCB_DESTROY_NOTIFY)
                return reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window == overlay_;
            if (type == XCB_CONFIGURE_NOTIFY) {
                const auto* moved = reinterpret_cast<xcb_configure_notify_event_t*>(e);
                return moved->window == overlay_ &&
                       (moved->x + moved->width <= 0 || moved->y + moved->height <= 0);
            }
            return false;
        });
        if (gone) overlay_ = 0;
        return gone;
    }

private:
    // A monitor-sized window on the desktop.
    static bool isOverlayPlace(int x, int y, int width, int height) {
        return width * height >= kMonitorArea && x + width > 0 && y + height > 0;
    }
    bool isMapped(xcb_window_t window) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
        const bool mapped = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return mapped;
    }

    QByteArray classOf(xcb_window_t window) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
        QByteArray value;
        if (r)
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(r)),
                               xcb_get_property_value_length(r));
        std::free(r);
        return value;
    }

    // Less than either monitor of the harness, far more than any toast.
    static constexpr int kMonitorArea = 1000 * 700;

    template <typename Match>
    std::optional<Clock::time_point> waitFor(int timeoutMs, Match match) {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            xcb_generic_event_t* e = xcb_poll_for_event(c_);
            if (!e) {
                QThread::usleep(200);
                continue;
            }
            const bool found = match(e);
            std::free(e);
            if (found) return Clock::now();
        }
        return std::nullopt;
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_window_t overlay_ = 0;
};

void xdotool(const QStringList& args) { QProcess::execute(QStringLiteral("xdotool"), args); }

// Escape closes the overlay once it holds the keyboard, which may come a
// moment after it is mapped: press again until it is gone.
void closeOverlay(MapWatcher& watcher) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        if (watcher.waitForOverlayUnmap(500)) return;
    }
}

QString buildDir() {
    const QString dir = qEnvironmentVariable("TOLVA_BUILD_DIR");
    if (!dir.isEmpty()) return dir;
    // bench/snip_bench sits one level below the build folder.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral(".."));
}

// The program, started as a user would, with a settings record that skips the
// welcome and keeps the default shortcuts.
class Program {
public:
    bool start() {
        if (!home_.isValid()) return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = home_.filePath(QString::fromLatin1(name));
            QDir().mkpath(path);
            QFile::setPermissions(path,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            env.insert(QString::fromLatin1(name), path);
        }
        // Past the welcome tour: its window would be one more of ours on a
        // display, which no snip after the first start has.
        tolva::IniDefaultsStore store(
            home_.filePath(QStringLiteral("XDG_CONFIG_HOME/com.brellin.tarnwick/defaults.ini")));
        tolva::AppSettings settings = tolva::AppSettings::defaults();
        settings.hasCompletedOnboarding = true;
        store.setValue(tolva::SettingsStore::settingsKey,
                       QByteArray::fromStdString(settings.toJson()->dump()));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.brellin.tarnwick.*=true"));
        process_.setProcessEnvironment(env);
        // Into a file: nothing reads the pipe while the benchmark waits.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(home_.filePath(QStringLiteral("output.log")));
        process_.start(buildDir() + QStringLiteral("/src/tarnwick"), {});
        if (!process_.waitForStarted(5000)) return false;
        const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            if (output().contains("Started Tarnwick")) return true;
            QThread::msleep(20);
        }
        return false;
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000)) process_.kill();
            process_.waitForFinished(2000);
        }
    }

    QByteArray output() {
        QFile log(home_.filePath(QStringLiteral("output.log")));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

private:
    QTemporaryDir home_;
    QProcess process_;
};

// A system tray on the top edge for as long as it lives.
class TrayHost {
public:
    TrayHost() {
        process_.start(QStringLiteral("trayer"),
                       {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                        QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                        QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--SetDockType"),
                        QStringLiteral("true")});
    }
    ~TrayHost() {
        process_.kill();
        process_.waitForFinished(3000);
    }
    bool started() { return process_.waitForStarted(5000); }

private:
    QProcess process_;
};

// Arg 1: with a system tray, 0: without one.
void BM_ShortcutToOverlayMapped(benchmark::State& state) {
    std::optional<TrayHost> tray;
    if (state.range(0) == 1) {
        tray.emplace();
        if (!tray->started()) {
            state.SkipWithError("trayer is not installed");
            return;
        }
    }
    Program program;
    if (!program.start()) {
        state.SkipWithError("the program did not start");
        return;
    }
    MapWatcher watcher;
    // One untimed round first: the shortcut's grab may reach the server a
    // moment after the program says it started.
    bool warm = false;
    for (int attempt = 0; attempt < 10 && !warm; ++attempt) {
        watcher.drain();
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")});
        warm = watcher.waitForOverlayMap(1000, "Tarnwick").has_value();
    }
    if (!warm) {
        std::fprintf(stderr, "%s\n", program.output().constData());
        state.SkipWithError("no overlay appeared");
        return;
    }
    closeOverlay(watcher);
    // The program finishes settling in (its tray icon checks) first.
    QThread::msleep(3000);
    int lostKeys = 0;
    for (auto _ : state) {
        // A press that starts no snip at all (seen now and then with keys
        // sent this way) is pressed again; the time runs from the press that
        // brought the overlay.
        std::optional<Clock::time_point> mapped;
        Clock::time_point sent;
        for (int press = 0; press < 5 && !mapped; ++press) {
            watcher.drain();
            sent = Clock::now();
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")});
            mapped = watcher.waitForOverlayMap(2000, "Tarnwick");
            if (!mapped) ++lostKeys;
        }
        if (!mapped) {
            std::fprintf(stderr, "%s\n", program.output().constData());
            state.SkipWithError("no overlay appeared");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(*mapped - sent).count());
        closeOverlay(watcher);
        // Let the toast and the overlay's windows go before the next round.
        QThread::msleep(150);
    }
    state.counters["presses repeated"] = lostKeys;
}
BENCHMARK(BM_ShortcutToOverlayMapped)
    ->ArgName("tray")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The same key through the same tool to a grab of our own: the cost of
// sending the key, which the measure above includes.
void BM_Baseline_ShortcutDelivered(benchmark::State& state) {
    MapWatcher watcher;
    xcb_connection_t* c = watcher.connection();
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 's');
    if (!codes) {
        xcb_key_symbols_free(symbols);
        state.SkipWithError("no key for s");
        return;
    }
    const xcb_keycode_t key = codes[0];
    std::free(codes);
    xcb_key_symbols_free(symbols);
    const std::uint16_t mods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    xcb_grab_key(c, 1, watcher.root(), mods, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_flush(c);
    for (auto _ : state) {
        watcher.drain();
        const Clock::time_point sent = Clock::now();
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")});
        std::optional<Clock::time_point> got;
        const Clock::time_point end = sent + std::chrono::seconds(5);
        while (!got && Clock::now() < end) {
            xcb_generic_event_t* e = xcb_poll_for_event(c);
            if (!e) {
                QThread::usleep(200);
                continue;
            }
            if ((e->response_type & 0x7f) == XCB_KEY_PRESS) got = Clock::now();
            std::free(e);
        }
        if (!got) {
            state.SkipWithError("the key never arrived");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*got - sent).count());
    }
    xcb_ungrab_key(c, key, watcher.root(), mods);
    xcb_flush(c);
}
BENCHMARK(BM_Baseline_ShortcutDelivered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A peer tool's capture overlay, started the way its own shortcut would.
// Only measured where such a tool is named and installed; nothing is
// installed for it.
void BM_Peer_CaptureCommandToOverlayMapped(benchmark::State& state) {
    QStringList command =
        qEnvironmentVariable("TOLVA_PEER_CAPTURE_COMMAND").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString peer = command.isEmpty() ? QString() : QStandardPaths::findExecutable(command.takeFirst());
    if (peer.isEmpty()) {
        state.SkipWithError("no peer screenshot tool named or installed (skipped)");
        return;
    }
    MapWatcher watcher;
    for (auto _ : state) {
        watcher.drain();
        const Clock::time_point sent = Clock::now();
        QProcess::startDetached(peer, command);
        const std::optional<Clock::time_point> mapped = watcher.waitForOverlayMap(10000);
        if (!mapped) {
            state.SkipWithError("the peer showed no overlay");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(*mapped - sent).count());
        closeOverlay(watcher);
        QThread::msleep(300);
    }
}
BENCHMARK(BM_Peer_CaptureCommandToOverlayMapped)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "snip_bench needs an X server (run it under tests/x11/run-under-x.sh)\n");
        return 0;
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
