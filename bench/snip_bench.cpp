// From the snip shortcut to the frozen overlay on every monitor, for the real
// program on a real X server, beside floors timed in turns before the
// program starts and again once it has quit (their samples pooled, so that
// the machine drifting over the minutes of a run weighs on both sides):
// - the snip's floor (the ratios'): a client that does on its key the least
//   any program must do to show the screen frozen and dimmed: read every
//   monitor into a ready shared segment, map a ready window without a
//   background over each and have the server blend black over it. It sleeps
//   until its key, as long before it as the program before each snip: a
//   program waiting for its shortcut is woken by it. Before a snip after
//   idle the whole desk has been quiet for seconds, which slows the same
//   work in the machine and the server, so the floor for those is timed
//   after as long a quiet spell, and the one for warm snips a second after
//   the last key. The same client kept awake for its key (the thread that
//   pressed it waits for it, which no program waiting for a shortcut can be
//   without spinning) is reported beside it;
// - a plain window: a client that only maps a ready monitor-sized window per
//   monitor on its key, timed again beside the idle program in the snips'
//   rounds (an idle program must not slow other windows).
// All keys are pressed with XTest from this process (no process start is timed), and a
// press counts as answered when a probe pixel of every monitor shows the
// dimmed picture (the overlay's content on the screen, not merely mapped).
// Without a compositing manager, an overlay window back from its rest first
// shows the screen under it darkened by the server, with its instruction
// hint and the crosshair through the pointer, and the overlay's own paint
// follows with the same pixels. The time until the overlay is painted (a
// probe on the crosshair, whoever drew it) is reported beside the first
// frame's, and so is the view's own answer: the pointer is moved once the
// overlay shows, and timed until the crosshair is drawn where it went.
// Run it under the X11 harness on one display and on two 4K displays, e.g.
//   TOLVA_BUILD_DIR=build/test tests/x11/run-under-x.sh --layout qhd -- build/test/bench/snip_bench
//   TOLVA_BUILD_DIR=build/test tests/x11/run-under-x.sh --layout twin-4k -- build/test/bench/snip_bench
//
// The first snip after a start (the program idle as long as before a snip
// after idle) is timed once, beside the later snips after idle, and so is
// how often each snip paints a whole overlay (the program's debug log). The
// program's resident memory is read before the first snip and again once it
// has been quiet long enough to let go of what it keeps between snips.
// The program keeps what a snip needs for a few seconds after one, so there
// are two paths, measured in turns within each round:
// - after idle: the first snip once the program has been quiet for longer
//   than it keeps anything (the case users usually meet);
// - warm: a snip a second after the previous one.
// Each round has one snip after idle and a few warm ones. Then a few snips
// each after a quiet minute (users snip minutes apart), timed to the
// darkened screen and to the painted overlay, beside the floor after a quiet
// minute (timed once before the program starts and once after it quit, for
// the run's length): the painted overlay within 1.5x that floor (2x on two
// or more monitors) and within 1.3x a warm snip's painted overlay, or an
// error. With TOLVA_SNIP_BENCH_LONGEST_QUIET=1 (the full set, run by hand: it
// adds some 15 minutes) a few snips after 200 s of quiet too, past the X
// server's keeping of the program's segment, beside the floor after as long:
// their first frame and painted overlay within 1.5x a warm snip's and within
// 1.5x that floor (2x on two or more monitors). Medians of each
// path and of the floors are reported with their ratios; the targets are
// ratios to the floor asleep as long (after idle within 1.5x on one monitor,
// within 2x on two or more), and the benchmark reports an error when they
// are missed; so it does for a warm snip beyond 1.5x the floor or painting
// a whole overlay more than once, and for a first snip beyond 2x a later one
// after idle. The load of the machine (its load average at the start and
// end) is printed beside the figures.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/randr.h>
#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include "capture/selection_overlay_view.h"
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

std::string loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return "?";
    return f.readAll().trimmed().toStdString();
}

constexpr xcb_keysym_t kKeyS = 's';
constexpr xcb_keysym_t kEscape = 0xff1b;
constexpr xcb_keysym_t kControlL = 0xffe3;
constexpr xcb_keysym_t kAltL = 0xffe9;
constexpr xcb_keysym_t kShiftL = 0xffe1;
constexpr xcb_keysym_t kF9 = 0xffc6, kF10 = 0xffc7, kF11 = 0xffc8, kF12 = 0xffc9;
constexpr std::uint16_t kFloorModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT;

// The desktop's colour under the probes, and the overlay's dimmed version of
// it: every channel well below the live one.
constexpr std::uint32_t kLive = 0xc8c8c8;
bool looksDimmed(std::uint32_t px) {
    const auto ch = [px](int shift) { return int((px >> shift) & 0xff); };
    return ch(16) < 0x90 && ch(8) < 0x90 && ch(0) < 0x90;
}
bool looksLive(std::uint32_t px) { return (px & 0xffffff) == kLive; }
// On the crosshair the overlay draws through the pointer (a light line over
// the dimmed picture, lighter than the live desktop), away from the
// instruction hint.
bool looksPainted(std::uint32_t px) {
    const auto ch = [px](int shift) { return int((px >> shift) & 0xff); };
    return ch(16) > 0xe0 && ch(8) > 0xe0 && ch(0) > 0xe0;
}
// Where the pointer is parked on the first monitor: the crosshair's column
// runs through every row of it, far from the hint at the top.
constexpr int kPointerFromRight = 100, kPointerFromTop = 100;
// How far the pointer is moved once the overlay shows, to time the view's
// answer (its crosshair drawn where the pointer went).
constexpr int kNudge = 40;

// What a client does on its key to show the screen frozen and dimmed, the
// least any program must: it reads every monitor into a ready shared-memory
// segment, maps a ready window without a background over each (it shows the
// screen as it was) and has the server blend black over it; all in one go,
// no reply awaited.
class FrozenScreen {
public:
    bool prepare(xcb_connection_t* c, const xcb_screen_t* screen, const std::vector<QRect>& monitors) {
        c_ = c;
        root_ = screen->root;
        monitors_ = monitors;
        auto formats = xcb_render_query_pict_formats_reply(c_, xcb_render_query_pict_formats(c_), nullptr);
        if (!formats) return false;
        for (auto s = xcb_render_query_pict_formats_screens_iterator(formats); s.rem && !format_;
             xcb_render_pictscreen_next(&s))
            for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem && !format_;
                 xcb_render_pictdepth_next(&d))
                for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem;
                     xcb_render_pictvisual_next(&v))
                    if (v.data->visual == screen->root_visual) format_ = v.data->format;
        std::free(formats);
        if (!format_) return false;
        std::size_t bytes = 0;
        for (const QRect& m : monitors_) bytes += std::size_t(m.width()) * std::size_t(m.height()) * 4;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) return false;
        void* at = shmat(id, nullptr, 0);
        segment_ = xcb_generate_id(c_);
        xcb_generic_error_t* e = xcb_request_check(c_, xcb_shm_attach_checked(c_, segment_, id, 0));
        shmctl(id, IPC_RMID, nullptr);
        if (at == reinterpret_cast<void*>(-1) || e) {
            std::free(e);
            if (at != reinterpret_cast<void*>(-1)) shmdt(at);
            segment_ = 0;
            return false;
        }
        pixels_ = at;
        // Touched once on both sides, as a segment kept between snips is.
        std::memset(pixels_, 0, bytes);
        for (const QRect& m : monitors_) {
            const xcb_window_t w = xcb_generate_id(c_);
            const std::uint32_t values[] = {1};
            xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, std::int16_t(m.x()), std::int16_t(m.y()),
                              std::uint16_t(m.width()), std::uint16_t(m.height()), 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT,
                              values);
            windows_.push_back(w);
        }
        take(read());
        return true;
    }
    bool ready() const { return segment_ != 0; }
    // Reads, shows and dims, flushed; the reads' replies are taken later.
    std::vector<xcb_shm_get_image_cookie_t> readAndShow(double shade) {
        std::vector<xcb_shm_get_image_cookie_t> pending = read();
        const auto a = std::uint16_t(std::lround(shade * 0xffff));
        for (std::size_t i = 0; i < windows_.size(); ++i) {
            xcb_map_window(c_, windows_[i]);
            const xcb_render_picture_t picture = xcb_generate_id(c_);
            xcb_render_create_picture(c_, picture, windows_[i], format_, 0, nullptr);
            const xcb_rectangle_t all{0, 0, std::uint16_t(monitors_[i].width()),
                                      std::uint16_t(monitors_[i].height())};
            xcb_render_fill_rectangles(c_, XCB_RENDER_PICT_OP_OVER, picture, {0, 0, 0, a}, 1, &all);
            xcb_render_free_picture(c_, picture);
        }
        xcb_flush(c_);
        return pending;
    }
    void take(const std::vector<xcb_shm_get_image_cookie_t>& pending) {
        for (const xcb_shm_get_image_cookie_t cookie : pending)
            std::free(xcb_shm_get_image_reply(c_, cookie, nullptr));
    }
    // Unmaps the windows and waits until the server has.
    void unmap() {
        for (xcb_window_t w : windows_) xcb_unmap_window(c_, w);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    void clear() {
        for (xcb_window_t w : windows_) xcb_destroy_window(c_, w);
        windows_.clear();
        if (segment_) xcb_shm_detach(c_, segment_);
        if (pixels_) shmdt(pixels_);
        segment_ = 0;
        pixels_ = nullptr;
    }

private:
    // Sends the read of every monitor into the segment.
    std::vector<xcb_shm_get_image_cookie_t> read() {
        std::vector<xcb_shm_get_image_cookie_t> cookies;
        std::uint32_t offset = 0;
        for (const QRect& m : monitors_) {
            cookies.push_back(xcb_shm_get_image(c_, root_, std::int16_t(m.x()), std::int16_t(m.y()),
                                                std::uint16_t(m.width()), std::uint16_t(m.height()), ~0u,
                                                XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, offset));
            offset += std::uint32_t(m.width()) * std::uint32_t(m.height()) * 4;
        }
        return cookies;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    std::vector<QRect> monitors_;
    std::vector<xcb_window_t> windows_;
    xcb_shm_seg_t segment_ = 0;
    void* pixels_ = nullptr;
    xcb_render_pictformat_t format_ = 0;
};

// One connection of this process to the server: the monitors, the probes,
// the XTest key presses and the floor client's windows.
class Desk {
public:
    Desk() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        readMonitors();
        symbols_ = xcb_key_symbols_alloc(c_);
        ok_ = !monitors_.empty() && symbols_;
    }
    ~Desk() {
        for (xcb_window_t w : floor_) xcb_destroy_window(c_, w);
        frozen_.clear();
        if (desktop_) xcb_destroy_window(c_, desktop_);
        if (symbols_) xcb_key_symbols_free(symbols_);
        xcb_disconnect(c_);
    }

    bool ok() const { return ok_; }
    xcb_connection_t* connection() const { return c_; }
    const std::vector<QRect>& monitors() const { return monitors_; }

    // A plain light desktop under everything, so the probes have a known
    // live colour.
    void showDesktop() {
        desktop_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {kLive, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, desktop_, screen_->root, 0, 0, screen_->width_in_pixels,
                          screen_->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c_, desktop_);
        const std::uint32_t below = XCB_STACK_MODE_BELOW;
        xcb_configure_window(c_, desktop_, XCB_CONFIG_WINDOW_STACK_MODE, &below);
        sync();
    }

    // The pointer out of the probes' rows and columns (the overlay draws a
    // crosshair through it).
    void parkPointer() {
        const QRect& m = monitors_.front();
        xcb_warp_pointer(c_, XCB_NONE, screen_->root, 0, 0, 0, 0, std::int16_t(m.right() - kPointerFromRight),
                         std::int16_t(m.top() + kPointerFromTop));
        sync();
    }

    // Moves the pointer from where it is parked by kNudge across, through
    // XTest, as a hand on the mouse does.
    void nudgePointer() {
        const QRect& m = monitors_.front();
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root,
                            std::int16_t(m.right() - kPointerFromRight + kNudge),
                            std::int16_t(m.top() + kPointerFromTop), 0);
        xcb_flush(c_);
    }
    // Until the crosshair shows where the pointer was nudged to; when, or
    // nothing after `timeoutMs`.
    std::optional<Clock::time_point> waitForNudgedCrosshair(int timeoutMs) {
        const QRect& m = monitors_.front();
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end)
            if (looksPainted(
                    probeTaken(pixelSent(QPoint(m.right() - kPointerFromRight + kNudge, m.bottom() - 60)))))
                return Clock::now();
        return std::nullopt;
    }

    // Presses and releases `key` with `modifiers` held, through XTest.
    bool press(xcb_keysym_t key, std::initializer_list<xcb_keysym_t> modifiers = {}) {
        std::vector<xcb_keycode_t> held;
        for (xcb_keysym_t m : modifiers) held.push_back(code(m));
        const xcb_keycode_t k = code(key);
        if (!k || std::find(held.begin(), held.end(), 0) != held.end()) return false;
        for (xcb_keycode_t m : held) fake(XCB_KEY_PRESS, m);
        fake(XCB_KEY_PRESS, k);
        fake(XCB_KEY_RELEASE, k);
        for (auto it = held.rbegin(); it != held.rend(); ++it) fake(XCB_KEY_RELEASE, *it);
        xcb_flush(c_);
        return true;
    }
    xcb_keycode_t code(xcb_keysym_t sym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, sym);
        const xcb_keycode_t k = codes ? codes[0] : 0;
        std::free(codes);
        return k;
    }

    // Waits until the probe of every monitor passes `test`; the moment it
    // did, or nothing after `timeoutMs`. The probe is near the bottom left
    // corner.
    template <typename Test>
    std::optional<Clock::time_point> waitForProbes(Test test, int timeoutMs) {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        std::vector<bool> seen(monitors_.size(), false);
        while (Clock::now() < end) {
            bool all = true;
            for (std::size_t i = 0; i < monitors_.size(); ++i) {
                if (!seen[i]) seen[i] = test(probe(i));
                all = all && seen[i];
            }
            if (all) return Clock::now();
        }
        return std::nullopt;
    }

    // Until every monitor's probe looks dimmed and the crosshair is painted
    // on the pointer's monitor (the overlay's own paint: on the others it
    // draws nothing the server's first frame has not shown already), both
    // read in the same round trip each time (so that neither moment waits
    // behind the other's reading); when each was first seen, nothing for one
    // not seen within `timeoutMs`.
    struct DimmedAndPainted {
        std::optional<Clock::time_point> dimmed, painted;
    };
    DimmedAndPainted waitForDimmedAndPainted(int timeoutMs) {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        std::vector<bool> dimmed(monitors_.size(), false);
        bool painted = false;
        DimmedAndPainted seen;
        while (Clock::now() < end && !(seen.dimmed && seen.painted)) {
            std::vector<xcb_get_image_cookie_t> sent;
            for (std::size_t i = 0; i < monitors_.size(); ++i) sent.push_back(probeSent(i));
            const xcb_get_image_cookie_t crosshair = crosshairSent();
            for (std::size_t i = 0; i < monitors_.size(); ++i)
                if (looksDimmed(probeTaken(sent[i]))) dimmed[i] = true;
            if (looksPainted(probeTaken(crosshair))) painted = true;
            const Clock::time_point now = Clock::now();
            if (!seen.dimmed && std::find(dimmed.begin(), dimmed.end(), false) == dimmed.end())
                seen.dimmed = now;
            if (!seen.painted && painted) seen.painted = now;
        }
        return seen;
    }

    // The floor client: one ready override-redirect window per monitor,
    // filled with the dimmed colour, mapped on its own key grab.
    void prepareFloor() {
        for (const QRect& m : monitors_) {
            const xcb_window_t w = xcb_generate_id(c_);
            const std::uint32_t values[] = {0x404040, 1};
            xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, std::int16_t(m.x()),
                              std::int16_t(m.y()), std::uint16_t(m.width()), std::uint16_t(m.height()), 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                              XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
            floor_.push_back(w);
        }
        // A key nobody else holds (the program grabs its own shortcuts).
        floorKey_ = grabFloorKey(c_);
        sync();
    }
    // Presses the floor's key and maps its windows the moment the key
    // arrives; false when it never did.
    bool floorPressAndMap() {
        drain();
        if (!floorKey_ || !press(floorKey_, {kControlL, kAltL, kShiftL})) return false;
        if (!awaitKeyPress()) return false;
        for (xcb_window_t w : floor_) xcb_map_window(c_, w);
        xcb_flush(c_);
        return true;
    }
    void floorUnmap() {
        for (xcb_window_t w : floor_) xcb_unmap_window(c_, w);
        sync();
    }

    // The frozen-screen floor kept awake: this thread presses its key and
    // waits for it, so the key finds it still running. False when the
    // server offers no shared memory or Render format.
    bool prepareFrozenFloor() { return frozen_.prepare(c_, screen_, monitors_); }
    bool frozenPressAndShow(double shade) {
        drain();
        if (!floorKey_ || !frozen_.ready() || !press(floorKey_, {kControlL, kAltL, kShiftL})) return false;
        if (!awaitKeyPress()) return false;
        pending_ = frozen_.readAndShow(shade);
        return true;
    }
    void frozenUnmap() {
        frozen_.take(pending_);
        pending_.clear();
        frozen_.unmap();
    }

    // Presses the key another client waits for.
    bool pressFloorKey(xcb_keysym_t key) { return press(key, {kControlL, kAltL, kShiftL}); }
    // A key of the floor keys that no client holds yet, grabbed on
    // `connection`; 0 when every one is taken.
    xcb_keysym_t grabFloorKey(xcb_connection_t* connection) {
        for (const xcb_keysym_t candidate : {kF9, kF10, kF11, kF12}) {
            const xcb_keycode_t key = code(candidate);
            xcb_generic_error_t* e = xcb_request_check(
                connection, xcb_grab_key_checked(connection, 1, screen_->root, kFloorModifiers, key,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            std::free(e);
            if (!e) return candidate;
        }
        return 0;
    }

    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
    void drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
    }

private:
    // Sleeps until the floor's key arrives, as a program waiting for its
    // shortcut does; false when none came within 5 s.
    bool awaitKeyPress() {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        while (Clock::now() < end) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                const bool key = (e->response_type & 0x7f) == XCB_KEY_PRESS;
                std::free(e);
                if (key) return true;
            }
            fd.revents = 0;
            ::poll(&fd, 1, 100);
        }
        return false;
    }

    void fake(std::uint8_t type, xcb_keycode_t key) {
        xcb_test_fake_input(c_, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    std::uint32_t probe(std::size_t i) { return probeTaken(probeSent(i)); }
    xcb_get_image_cookie_t probeSent(std::size_t i) {
        const QRect& m = monitors_[i];
        return pixelSent(QPoint(m.left() + 60, m.bottom() - 60));
    }
    // On the crosshair's column, level with the other probes.
    xcb_get_image_cookie_t crosshairSent() {
        const QRect& m = monitors_.front();
        return pixelSent(QPoint(m.right() - kPointerFromRight, m.bottom() - 60));
    }
    xcb_get_image_cookie_t pixelSent(QPoint at) {
        return xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, std::int16_t(at.x()),
                             std::int16_t(at.y()), 1, 1, ~0u);
    }
    std::uint32_t probeTaken(xcb_get_image_cookie_t cookie) {
        xcb_get_image_reply_t* r = xcb_get_image_reply(c_, cookie, nullptr);
        std::uint32_t px = 0;
        if (r && xcb_get_image_data_length(r) >= 4)
            px = *reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(r));
        std::free(r);
        return px;
    }

    void readMonitors() {
        xcb_randr_get_monitors_reply_t* r =
            xcb_randr_get_monitors_reply(c_, xcb_randr_get_monitors(c_, screen_->root, 1), nullptr);
        if (r)
            for (auto it = xcb_randr_get_monitors_monitors_iterator(r); it.rem;
                 xcb_randr_monitor_info_next(&it))
                monitors_.emplace_back(it.data->x, it.data->y, it.data->width, it.data->height);
        std::free(r);
        if (monitors_.empty())
            monitors_.emplace_back(0, 0, screen_->width_in_pixels, screen_->height_in_pixels);
    }

    xcb_connection_t* c_;
    xcb_screen_t* screen_ = nullptr;
    xcb_key_symbols_t* symbols_ = nullptr;
    std::vector<QRect> monitors_;
    std::vector<xcb_window_t> floor_;
    FrozenScreen frozen_;
    std::vector<xcb_shm_get_image_cookie_t> pending_;
    xcb_window_t desktop_ = 0;
    xcb_keysym_t floorKey_ = 0;
    bool ok_ = false;
};

// The frozen-screen floor as a program waiting for its shortcut meets it: a
// client of its own, asleep until its key comes. The program sleeps between
// snips too, and a key has to wake it; the floor kept awake (the thread that
// pressed its key waits for it) never pays that.
class SleepingFloor {
public:
    SleepingFloor(Desk& desk, double shade) : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        key_ = desk.grabFloorKey(c_);
        if (!key_ || !frozen_.prepare(c_, screen, desk.monitors())) return;
        // A window of its own for the word to stop.
        mailbox_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, mailbox_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        thread_ = std::thread([this, shade] { run(shade); });
    }
    ~SleepingFloor() {
        if (thread_.joinable()) {
            xcb_client_message_event_t stop{};
            stop.response_type = XCB_CLIENT_MESSAGE;
            stop.format = 32;
            stop.window = mailbox_;
            xcb_send_event(c_, 0, mailbox_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&stop));
            xcb_flush(c_);
            thread_.join();
        }
        frozen_.clear();
        xcb_disconnect(c_);
    }
    bool ok() const { return thread_.joinable(); }
    xcb_keysym_t key() const { return key_; }
    void unmap() { frozen_.unmap(); }

private:
    void run(double shade) {
        while (xcb_generic_event_t* e = xcb_wait_for_event(c_)) {
            const std::uint8_t type = e->response_type & 0x7f;
            std::free(e);
            if (type == XCB_CLIENT_MESSAGE) return;
            if (type == XCB_KEY_PRESS) frozen_.take(frozen_.readAndShow(shade));
        }
    }

    xcb_connection_t* c_;
    xcb_keysym_t key_ = 0;
    xcb_window_t mailbox_ = 0;
    FrozenScreen frozen_;
    std::thread thread_;
};

// The program, started as a user would, past its welcome tour and with the
// default shortcuts.
class Program {
public:
    bool start() {
        if (!home_.isValid()) return false;
        QProcessEnvironment env = bench::isolatedEnvironment(home_);
        tolva::IniDefaultsStore store(
            home_.filePath(QStringLiteral("config/com.brellin.tarnwick/defaults.ini")));
        tolva::AppSettings settings = tolva::AppSettings::defaults();
        settings.hasCompletedOnboarding = true;
        store.setValue(tolva::SettingsStore::settingsKey,
                       QByteArray::fromStdString(settings.toJson()->dump()));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.brellin.tarnwick.*=true"));
        process_.setProcessEnvironment(env);
        // Into a file: nothing reads a pipe while the benchmark waits.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(home_.filePath(QStringLiteral("output.log")));
        process_.start(bench::programPath(), {});
        if (!process_.waitForStarted(5000)) return false;
        const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            if (output().contains("Started Tarnwick")) return true;
            QThread::msleep(20);
        }
        return false;
    }
    ~Program() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(2000);
    }
    qint64 pid() const { return process_.processId(); }
    QByteArray output() {
        QFile log(home_.filePath(QStringLiteral("output.log")));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

private:
    QTemporaryDir home_;
    QProcess process_;
};

// A system tray on the top edge, when trayer is installed, for the program's
// icon to dock in as on a desktop.
class TrayHost {
public:
    TrayHost() {
        if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) return;
        process_.start(QStringLiteral("trayer"),
                       {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                        QStringLiteral("right"), QStringLiteral("--height"), QStringLiteral("24"),
                        QStringLiteral("--SetDockType"), QStringLiteral("true")});
        running_ = process_.waitForStarted(5000);
    }
    ~TrayHost() {
        if (!running_) return;
        process_.kill();
        process_.waitForFinished(3000);
    }
    bool running() const { return running_; }

private:
    QProcess process_;
    bool running_ = false;
};

// Longer than the program keeps its overlay windows and buffers after a snip.
constexpr int kIdleMs = 10500;
constexpr int kWarmGapMs = 1000;
// Targets beside the after-idle one: a warm snip within this much of the
// floor, the first snip after a start within this much of a later one.
constexpr double kWarmLimit = 1.5;
// Floor rounds before the program starts (and again after it quit), and the
// pause between them.
constexpr int kBareFloorRounds = 8;
constexpr int kBareFloorGapMs = 200;
// Rounds of the floor after as long a quiet spell as a snip after idle.
constexpr int kIdleFloorRounds = 3;
// A quiet minute, as users snip after minutes rather than seconds: the
// program's snips after it, and the floor's (once before the program starts
// and once after it quit), few, for the run's length. The painted overlay
// after it is held to this floor and to a warm snip's painted overlay.
constexpr int kLongQuietMs = 60000;
constexpr int kLongRounds = 3;
constexpr int kLongFloorRounds = 1;
constexpr double kLongPaintedLimit = 1.5;
constexpr double kLongPaintedWarmLimit = 1.3;
// Longer than the X server keeps its side of the program's segment of
// monitor images (three quiet minutes): a snip then, and the floor after as
// long, each a few times. Left out unless TOLVA_SNIP_BENCH_LONGEST_QUIET is
// set (and not 0), for the run's length (some 15 minutes more). Its first
// frame and its painted overlay within 1.5x a warm snip's and within 1.5x the
// floor after as long (2x on two or more monitors).
constexpr int kLongestQuietMs = 200000;
constexpr int kLongestRounds = 2;
constexpr int kLongestFloorRounds = 1;
constexpr double kLongestLimit = 1.5;
bool longestQuietWanted() {
    const QByteArray v = qgetenv("TOLVA_SNIP_BENCH_LONGEST_QUIET");
    return !v.isEmpty() && v != "0";
}
// Warm snips in each round, a second apart.
constexpr int kWarmSnipsPerRound = 3;
constexpr double kFirstLimit = 2.0;

// How often the program's log says it painted a whole overlay window so far
// (its debug log is on in the benchmark).
int fullPaints(const QByteArray& log) { return int(log.count("Selection overlay painted whole")); }

void BM_SnipOverlay_AfterIdleAndWarm_BesideFloor(benchmark::State& state) {
    Desk desk;
    if (!desk.ok()) return state.SkipWithError("no X server, RandR monitors or key symbols");
    desk.showDesktop();
    desk.parkPointer();
    desk.prepareFloor();
    TrayHost tray;
    const auto floor = [&]() -> std::optional<double> {
        const Clock::time_point sent = Clock::now();
        if (!desk.floorPressAndMap()) return std::nullopt;
        const std::optional<Clock::time_point> shown = desk.waitForProbes(looksDimmed, 3000);
        desk.floorUnmap();
        desk.waitForProbes(looksLive, 3000);
        if (!shown) return std::nullopt;
        return msSince(sent, *shown);
    };
    if (!desk.prepareFrozenFloor())
        return state.SkipWithError("no shared memory or Render format for the floor");
    const auto frozenFloor = [&]() -> std::optional<double> {
        const Clock::time_point sent = Clock::now();
        if (!desk.frozenPressAndShow(tolva::SelectionOverlayView::kShade)) return std::nullopt;
        const std::optional<Clock::time_point> shown = desk.waitForProbes(looksDimmed, 3000);
        desk.frozenUnmap();
        desk.waitForProbes(looksLive, 3000);
        if (!shown) return std::nullopt;
        return msSince(sent, *shown);
    };
    SleepingFloor sleeping(desk, tolva::SelectionOverlayView::kShade);
    if (!sleeping.ok()) return state.SkipWithError("no key, shared memory or Render format for the floor");
    const auto sleepingFloor = [&]() -> std::optional<double> {
        const Clock::time_point sent = Clock::now();
        if (!desk.pressFloorKey(sleeping.key())) return std::nullopt;
        const std::optional<Clock::time_point> shown = desk.waitForProbes(looksDimmed, 3000);
        sleeping.unmap();
        desk.waitForProbes(looksLive, 3000);
        if (!shown) return std::nullopt;
        return msSince(sent, *shown);
    };
    // The floors proper, with the program not running (before it starts and
    // after it quits), in turns: a program of ours that changes how the
    // server treats every other window (redirecting them) would slow them
    // beside it too and hide its own cost. The sleeping floor has slept as
    // long before its key as the program before a warm snip. It is then
    // timed again after the whole desk has been quiet as long as before a
    // snip after idle: after a quiet spell the same work takes the machine
    // and the server longer (cold caches, sleeping processors), so a snip
    // after idle is held to a floor that waited as long.
    struct FloorTimes {
        std::vector<double> bare, frozen, sleeping, idle, longQuiet, longestQuiet;
    };
    const bool longest = longestQuietWanted();
    const auto timeFloors = [&](FloorTimes& times) {
        for (int round = 0; round < kBareFloorRounds; ++round) {
            const std::optional<double> bare = floor();
            QThread::msleep(kBareFloorGapMs);
            const std::optional<double> frozen = frozenFloor();
            QThread::msleep(kWarmGapMs);
            const std::optional<double> asleep = sleepingFloor();
            if (!bare || !frozen || !asleep) return false;
            times.bare.push_back(*bare);
            times.frozen.push_back(*frozen);
            times.sleeping.push_back(*asleep);
            QThread::msleep(kBareFloorGapMs);
        }
        for (int round = 0; round < kIdleFloorRounds; ++round) {
            QThread::msleep(kIdleMs);
            const std::optional<double> asleep = sleepingFloor();
            if (!asleep) return false;
            times.idle.push_back(*asleep);
        }
        for (int round = 0; round < kLongFloorRounds; ++round) {
            QThread::msleep(kLongQuietMs);
            const std::optional<double> asleep = sleepingFloor();
            if (!asleep) return false;
            times.longQuiet.push_back(*asleep);
        }
        for (int round = 0; longest && round < kLongestFloorRounds; ++round) {
            QThread::msleep(kLongestQuietMs);
            const std::optional<double> asleep = sleepingFloor();
            if (!asleep) return false;
            times.longestQuiet.push_back(*asleep);
        }
        return true;
    };
    FloorTimes floorsBefore, floorsAfter;
    if (!timeFloors(floorsBefore)) return state.SkipWithError("a floor client's window did not appear");
    std::optional<Program> program(std::in_place);
    if (!program->start()) return state.SkipWithError("the program did not start");

    // The program's snip: from the key to every monitor dimmed (the first
    // frame), and to the overlay painted (its crosshair drawn), then
    // Escape until the desktop is back. Nothing when no overlay
    // came.
    // And to the view's answer to the pointer moved once the overlay showed
    // (its crosshair drawn where the pointer went): the view's own paint,
    // since the first frame has the crosshair drawn by the server.
    struct SnipTimes {
        double shown, painted, answered;
    };
    int repeated = 0;
    const auto snip = [&]() -> std::optional<SnipTimes> {
        for (int press = 0; press < 3; ++press) {
            const Clock::time_point sent = Clock::now();
            desk.press(kKeyS, {kControlL, kAltL});
            const Desk::DimmedAndPainted seen = desk.waitForDimmedAndPainted(3000);
            const std::optional<Clock::time_point> shown = seen.dimmed;
            const std::optional<Clock::time_point> painted = seen.dimmed ? seen.painted : std::nullopt;
            if (!painted) {
                ++repeated;
                continue;
            }
            desk.nudgePointer();
            const std::optional<Clock::time_point> answered = desk.waitForNudgedCrosshair(3000);
            for (int attempt = 0; attempt < 20; ++attempt) {
                desk.press(kEscape);
                if (desk.waitForProbes(looksLive, 250)) break;
            }
            desk.parkPointer();
            if (!answered) {
                ++repeated;
                continue;
            }
            return SnipTimes{msSince(sent, *shown), msSince(sent, *painted), msSince(sent, *answered)};
        }
        return std::nullopt;
    };

    // The first snip after a start, once the program has been idle as long
    // as before a snip after idle (its shortcut is surely grabbed by then).
    const std::string loadBefore = loadAverage();
    QThread::msleep(kIdleMs);
    const double firstIdleRss = double(bench::residentKilobytes(program->pid())) / 1024;
    const int fullPaintsBeforeFirst = fullPaints(program->output());
    const std::optional<SnipTimes> first = snip();
    if (!first) {
        std::fprintf(stderr, "%s\n", program->output().constData());
        return state.SkipWithError("no overlay appeared");
    }
    const int firstFullPaints = fullPaints(program->output()) - fullPaintsBeforeFirst;
    std::vector<double> coldFullPaints, warmFullPaints;
    std::vector<double> cold, warm, coldPainted, warmPainted, coldAnswered, warmAnswered, floorTimes, idleRss,
        warmRss;
    for (auto _ : state) {
        QThread::msleep(kIdleMs);
        idleRss.push_back(double(bench::residentKilobytes(program->pid())) / 1024);
        const int beforeCold = fullPaints(program->output());
        const std::optional<SnipTimes> afterIdle = snip();
        coldFullPaints.push_back(fullPaints(program->output()) - beforeCold);
        bool warmShown = true;
        for (int w = 0; w < kWarmSnipsPerRound; ++w) {
            QThread::msleep(kWarmGapMs);
            if (w == 0) warmRss.push_back(double(bench::residentKilobytes(program->pid())) / 1024);
            const int before = fullPaints(program->output());
            const std::optional<SnipTimes> again = snip();
            warmFullPaints.push_back(fullPaints(program->output()) - before);
            warmShown = again.has_value();
            if (!again) break;
            warm.push_back(again->shown);
            warmPainted.push_back(again->painted);
            warmAnswered.push_back(again->answered);
        }
        QThread::msleep(kWarmGapMs);
        const std::optional<double> bare = floor();
        if (!afterIdle || !warmShown || !bare) {
            std::fprintf(stderr, "%s\n", program->output().constData());
            return state.SkipWithError("an overlay did not appear");
        }
        cold.push_back(afterIdle->shown);
        coldPainted.push_back(afterIdle->painted);
        coldAnswered.push_back(afterIdle->answered);
        floorTimes.push_back(*bare);
        state.SetIterationTime(afterIdle->shown / 1000);
    }
    // After a quiet spell each: to the darkened screen and to the painted
    // overlay, and how many whole-overlay paints it took.
    // The page faults of the X server and of the program over each, read a
    // second after the key (what fresh memory costs is paid a fault a page).
    struct QuietSnips {
        std::vector<double> shown, painted, answered, fullPaints, rss, serverFaults, programFaults;
    };
    const qint64 server = bench::xServerPid();
    const auto quietSnips = [&](int quietMs, int rounds, QuietSnips& out) {
        for (int round = 0; round < rounds; ++round) {
            QThread::msleep(quietMs);
            out.rss.push_back(double(bench::residentKilobytes(program->pid())) / 1024);
            const int before = fullPaints(program->output());
            const long serverFaults = bench::minorFaults(server),
                       programFaults = bench::minorFaults(program->pid());
            const std::optional<SnipTimes> afterQuiet = snip();
            out.serverFaults.push_back(double(bench::minorFaults(server) - serverFaults));
            out.programFaults.push_back(double(bench::minorFaults(program->pid()) - programFaults));
            if (!afterQuiet) {
                std::fprintf(stderr, "%s\n", program->output().constData());
                return false;
            }
            out.fullPaints.push_back(fullPaints(program->output()) - before);
            out.shown.push_back(afterQuiet->shown);
            out.painted.push_back(afterQuiet->painted);
            out.answered.push_back(afterQuiet->answered);
        }
        return true;
    };
    QuietSnips minute, longestSnips;
    if (!quietSnips(kLongQuietMs, kLongRounds, minute))
        return state.SkipWithError("an overlay did not appear after a quiet minute");
    const std::vector<double>&longShown = minute.shown, &longPainted = minute.painted,
          &longFullPaints = minute.fullPaints, &longRss = minute.rss, &longServerFaults = minute.serverFaults,
          &longProgramFaults = minute.programFaults;
    if (longest && !quietSnips(kLongestQuietMs, kLongestRounds, longestSnips))
        return state.SkipWithError("an overlay did not appear after the longest quiet spell");
    // Idle once the program has let go of what it keeps between snips (its
    // long quiet period past): before the first snip after a quiet minute.
    const double settledRss = longRss.front();
    program.reset();
    if (!timeFloors(floorsAfter)) return state.SkipWithError("a floor client's window did not appear");
    const auto pooled = [](const std::vector<double>& a, const std::vector<double>& b) {
        std::vector<double> all = a;
        all.insert(all.end(), b.begin(), b.end());
        return median(std::move(all));
    };
    // The snip's floor is the frozen-screen client; the plain map, the least
    // any window costs, is reported beside it.
    const double coldMs = median(cold), warmMs = median(warm);
    const double floorMs = pooled(floorsBefore.sleeping, floorsAfter.sleeping);
    const double idleFloorMs = pooled(floorsBefore.idle, floorsAfter.idle);
    const double awakeFloorMs = pooled(floorsBefore.frozen, floorsAfter.frozen);
    const double mapFloorMs = pooled(floorsBefore.bare, floorsAfter.bare);
    const double longFloorMs = pooled(floorsBefore.longQuiet, floorsAfter.longQuiet);
    const double longShownMs = median(longShown), longPaintedMs = median(longPainted);
    const double warmPaintedMs = median(warmPainted);
    const std::size_t monitorCount = desk.monitors().size();
    const double longLimit = monitorCount > 1 ? 2.0 : kLongPaintedLimit;
    const double floorBesideMs = median(floorTimes);
    const std::size_t monitors = desk.monitors().size();
    state.counters["monitors"] = double(monitors);
    state.counters["tray"] = tray.running() ? 1 : 0;
    state.counters["after_idle_ms"] = coldMs;
    state.counters["warm_ms"] = warmMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["idle_floor_ms"] = idleFloorMs;
    state.counters["awake_floor_ms"] = awakeFloorMs;
    state.counters["map_floor_ms"] = mapFloorMs;
    state.counters["warm_x_map_floor"] = mapFloorMs > 0 ? warmMs / mapFloorMs : 0;
    // The same client with the program running idle, in the snips' rounds.
    state.counters["floor_beside_idle_program_ms"] = floorBesideMs;
    state.counters["after_idle_x_floor"] = idleFloorMs > 0 ? coldMs / idleFloorMs : 0;
    state.counters["warm_x_floor"] = floorMs > 0 ? warmMs / floorMs : 0;
    state.counters["warm_x_awake_floor"] = awakeFloorMs > 0 ? warmMs / awakeFloorMs : 0;
    // Until the overlay (frozen images, crosshair) is on the screen.
    state.counters["after_idle_painted_ms"] = median(coldPainted);
    state.counters["warm_painted_ms"] = median(warmPainted);
    // The first snip after the start, against a later one after idle.
    state.counters["first_ms"] = first->shown;
    state.counters["first_painted_ms"] = first->painted;
    state.counters["first_x_after_idle"] = coldMs > 0 ? first->shown / coldMs : 0;
    // Whole-overlay paints per snip (one per monitor is one paint).
    state.counters["first_full_paints"] = firstFullPaints;
    state.counters["after_idle_full_paints"] = median(coldFullPaints);
    state.counters["warm_full_paints"] = median(warmFullPaints);
    state.counters["first_idle_rss_mb"] = firstIdleRss;
    state.counters["presses_repeated"] = repeated;
    // The program's resident memory just before a snip: after idle, and a
    // second after the last snip.
    state.counters["idle_rss_mb"] = median(idleRss);
    state.counters["warm_rss_mb"] = median(warmRss);
    state.counters["settled_rss_mb"] = settledRss;
    std::fprintf(
        stderr,
        "snip_bench: %zu monitor(s), medians of %zu rounds: after idle %.1f ms, warm %.1f ms (%zu snips); "
        "floor (a client asleep until its key freezing and dimming the screen) after as long a quiet spell "
        "%.1f ms: after idle %.2fx; a second asleep %.1f ms: warm %.2fx (the client kept awake %.1f ms: "
        "warm %.2fx); a plain window's "
        "map %.1f ms without the program, %.1f ms beside it idle (warm %.2fx it); "
        "the overlay painted (crosshair on the screen) after idle "
        "%.1f ms, warm %.1f ms; program RSS idle %.1f MB, warm %.1f MB; load average %s -> %s\n",
        monitors, cold.size(), coldMs, warmMs, warm.size(), idleFloorMs, coldMs / idleFloorMs, floorMs,
        warmMs / floorMs, awakeFloorMs, warmMs / awakeFloorMs, mapFloorMs, floorBesideMs, warmMs / mapFloorMs,
        median(coldPainted), median(warmPainted), median(idleRss), median(warmRss), loadBefore.c_str(),
        loadAverage().c_str());
    std::fprintf(
        stderr,
        "snip_bench: first snip after the start %.1f ms (%.2fx a later one after idle), painted %.1f ms, "
        "RSS before it %.1f MB, %.0f s after the last snip %.1f MB; whole-overlay paints per monitor: first "
        "%.1f, after idle %.1f, warm %.1f\n",
        first->shown, coldMs > 0 ? first->shown / coldMs : 0, first->painted, firstIdleRss,
        kLongQuietMs / 1000.0, settledRss, double(firstFullPaints) / double(monitors),
        median(coldFullPaints) / double(monitors), median(warmFullPaints) / double(monitors));
    // Both sides of the pooled floors, and each sample after idle, to tell a
    // drifting machine from a slow program.
    const auto samples = [](const std::vector<double>& values, int decimals = 1) {
        std::string out;
        for (double v : values)
            out += (out.empty() ? "" : " ") + QString::number(v, 'f', decimals).toStdString();
        return out;
    };
    // The view's own paint, where the server drew the first frame whole.
    state.counters["after_idle_answered_ms"] = median(coldAnswered);
    state.counters["warm_answered_ms"] = median(warmAnswered);
    state.counters["long_quiet_answered_ms"] = median(minute.answered);
    std::fprintf(
        stderr,
        "snip_bench: the view's crosshair where the pointer moved once the overlay showed: after idle "
        "%.1f ms, warm %.1f ms, after a quiet minute %.1f ms (%s ms)%s\n",
        median(coldAnswered), median(warmAnswered), median(minute.answered), samples(minute.answered).c_str(),
        longest ? QStringLiteral(", after %1 s of quiet %2 ms (%3 ms)")
                      .arg(kLongestQuietMs / 1000)
                      .arg(median(longestSnips.answered), 0, 'f', 1)
                      .arg(QString::fromStdString(samples(longestSnips.answered)))
                      .toUtf8()
                      .constData()
                : "");
    state.counters["long_quiet_shown_ms"] = longShownMs;
    state.counters["long_quiet_painted_ms"] = longPaintedMs;
    state.counters["long_quiet_floor_ms"] = longFloorMs;
    state.counters["long_quiet_painted_x_floor"] = longFloorMs > 0 ? longPaintedMs / longFloorMs : 0;
    state.counters["long_quiet_painted_x_warm_painted"] =
        warmPaintedMs > 0 ? longPaintedMs / warmPaintedMs : 0;
    state.counters["long_quiet_full_paints"] = median(longFullPaints);
    state.counters["long_quiet_rss_mb"] = median(longRss);
    state.counters["long_quiet_server_faults"] = median(longServerFaults);
    state.counters["long_quiet_program_faults"] = median(longProgramFaults);
    std::fprintf(
        stderr,
        "snip_bench: after %d s of quiet (%zu snips): darkened %.1f ms, painted %.1f ms; the floor after "
        "as long %.1f ms (%zu: %s ms): painted %.2fx it (limit %.1fx), %.2fx a warm snip's painted "
        "%.1f ms (limit %.1fx); each snip darkened %s ms, painted %s ms; whole-overlay paints %.1f; "
        "RSS before it %.1f MB; page faults over each snip: X server %s, program %s\n",
        kLongQuietMs / 1000, longShown.size(), longShownMs, longPaintedMs, longFloorMs,
        floorsBefore.longQuiet.size() + floorsAfter.longQuiet.size(),
        (samples(floorsBefore.longQuiet) + " | " + samples(floorsAfter.longQuiet)).c_str(),
        longFloorMs > 0 ? longPaintedMs / longFloorMs : 0, longLimit,
        warmPaintedMs > 0 ? longPaintedMs / warmPaintedMs : 0, warmPaintedMs, kLongPaintedWarmLimit,
        samples(longShown).c_str(), samples(longPainted).c_str(), median(longFullPaints) / double(monitors),
        median(longRss), samples(longServerFaults, 0).c_str(), samples(longProgramFaults, 0).c_str());
    state.counters["idle_floor_before_ms"] = median(floorsBefore.idle);
    state.counters["idle_floor_after_ms"] = median(floorsAfter.idle);
    std::fprintf(
        stderr,
        "snip_bench: floors before the program and after it: after a quiet spell %.1f and %.1f ms, a "
        "second asleep %.1f and %.1f ms; each snip after idle: %s ms; each floor after a quiet spell: "
        "%s ms before, %s ms after\n",
        median(floorsBefore.idle), median(floorsAfter.idle), median(floorsBefore.sleeping),
        median(floorsAfter.sleeping), samples(cold).c_str(), samples(floorsBefore.idle).c_str(),
        samples(floorsAfter.idle).c_str());
    const double limit = monitors > 1 ? 2.0 : 1.5;
    QStringList missed;
    if (idleFloorMs > 0 && coldMs / idleFloorMs > limit)
        missed << QStringLiteral("after idle %1x the floor, more than %2x")
                      .arg(coldMs / idleFloorMs, 0, 'f', 2)
                      .arg(limit);
    if (floorMs > 0 && warmMs / floorMs > kWarmLimit)
        missed << QStringLiteral("warm %1x the floor, more than %2x")
                      .arg(warmMs / floorMs, 0, 'f', 2)
                      .arg(kWarmLimit);
    if (coldMs > 0 && first->shown / coldMs > kFirstLimit)
        missed << QStringLiteral("the first snip %1x a later one after idle, more than %2x")
                      .arg(first->shown / coldMs, 0, 'f', 2)
                      .arg(kFirstLimit);
    if (median(warmFullPaints) > double(monitors))
        missed << QStringLiteral("a warm snip paints the whole overlay more than once");
    if (longFloorMs > 0 && longPaintedMs / longFloorMs > longLimit)
        missed << QStringLiteral("painted after a quiet minute %1x the floor, more than %2x")
                      .arg(longPaintedMs / longFloorMs, 0, 'f', 2)
                      .arg(longLimit);
    if (warmPaintedMs > 0 && longPaintedMs / warmPaintedMs > kLongPaintedWarmLimit)
        missed << QStringLiteral("painted after a quiet minute %1x a warm snip's, more than %2x")
                      .arg(longPaintedMs / warmPaintedMs, 0, 'f', 2)
                      .arg(kLongPaintedWarmLimit);
    if (longest) {
        // The first frame and the painted overlay, each against a warm
        // snip's and against the floor after as long a quiet spell.
        const double quietFloorMs = pooled(floorsBefore.longestQuiet, floorsAfter.longestQuiet);
        const double quietShownMs = median(longestSnips.shown), quietPaintedMs = median(longestSnips.painted);
        const double floorLimit = monitors > 1 ? 2.0 : kLongestLimit;
        const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
        state.counters["longest_quiet_shown_ms"] = quietShownMs;
        state.counters["longest_quiet_painted_ms"] = quietPaintedMs;
        state.counters["longest_quiet_floor_ms"] = quietFloorMs;
        state.counters["longest_quiet_shown_x_floor"] = ratio(quietShownMs, quietFloorMs);
        state.counters["longest_quiet_painted_x_floor"] = ratio(quietPaintedMs, quietFloorMs);
        state.counters["longest_quiet_shown_x_warm"] = ratio(quietShownMs, warmMs);
        state.counters["longest_quiet_painted_x_warm_painted"] = ratio(quietPaintedMs, warmPaintedMs);
        state.counters["longest_quiet_server_faults"] = median(longestSnips.serverFaults);
        state.counters["longest_quiet_program_faults"] = median(longestSnips.programFaults);
        std::fprintf(
            stderr,
            "snip_bench: after %d s of quiet (%zu snips): darkened %.1f ms, painted %.1f ms; the floor after "
            "as long %.1f ms (%s ms): darkened %.2fx it, painted %.2fx it (limit %.1fx); darkened %.2fx a "
            "warm snip's %.1f ms, painted %.2fx a warm snip's %.1f ms (limit %.1fx); each snip darkened %s "
            "ms, painted %s ms; whole-overlay paints %.1f; page faults over each snip: X server %s, program "
            "%s\n",
            kLongestQuietMs / 1000, longestSnips.shown.size(), quietShownMs, quietPaintedMs, quietFloorMs,
            (samples(floorsBefore.longestQuiet) + " | " + samples(floorsAfter.longestQuiet)).c_str(),
            ratio(quietShownMs, quietFloorMs), ratio(quietPaintedMs, quietFloorMs), floorLimit,
            ratio(quietShownMs, warmMs), warmMs, ratio(quietPaintedMs, warmPaintedMs), warmPaintedMs,
            kLongestLimit, samples(longestSnips.shown).c_str(), samples(longestSnips.painted).c_str(),
            median(longestSnips.fullPaints) / double(monitors), samples(longestSnips.serverFaults, 0).c_str(),
            samples(longestSnips.programFaults, 0).c_str());
        const auto beyond = [&](const char* what, double value, double limit) {
            if (value > limit)
                missed << QStringLiteral("%1 after %2 s of quiet %3x, more than %4x")
                              .arg(QString::fromUtf8(what))
                              .arg(kLongestQuietMs / 1000)
                              .arg(value, 0, 'f', 2)
                              .arg(limit);
        };
        beyond("darkened against the floor", ratio(quietShownMs, quietFloorMs), floorLimit);
        beyond("painted against the floor", ratio(quietPaintedMs, quietFloorMs), floorLimit);
        beyond("darkened against a warm snip", ratio(quietShownMs, warmMs), kLongestLimit);
        beyond("painted against a warm snip", ratio(quietPaintedMs, warmPaintedMs), kLongestLimit);
    }
    if (!missed.isEmpty()) state.SkipWithError(missed.join(QStringLiteral("; ")).toStdString().c_str());
}
BENCHMARK(BM_SnipOverlay_AfterIdleAndWarm_BesideFloor)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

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
