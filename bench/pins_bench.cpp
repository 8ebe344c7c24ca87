// Memory of pins, the way a user makes them: 100 snips, each a capture of
// every display through the capture service, the frozen overlay shown and
// dismissed, a 640 × 400 point region cut and pinned, then every pin closed.
// Run it on a real X server:
//   tests/x11/run-under-x.sh --layout qhd -- build/test/bench/pins_bench
//
// The process is set up as the program sets itself up (large blocks given
// back on free, the image buffer pool and its release once quiet) and does
// no trimming of its own beyond that. Resident memory (VmRSS, which counts
// the shared-memory window buffers this process has touched) is read at the
// bare start, with the pin world built (idle), after one pin, after 100 pins
// and once the program has been quiet after closing them.
//
// Targets: each pin costs at most 1.2 × its pixel bytes beyond what a bare
// panel of the same size costs on this X server (the window's own buffer,
// measured beside it: 100 bare panels showing the same picture); closing all
// leaves at most 5 MB more than idle. The raw growth per pin is shown too.
//
// The X server's side is read too (its private dirty memory: the pixmaps and
// window contents it holds for us, and its heap): beside 100 plain opaque Qt
// windows of the pin's size and the bare panels, each pin costs the server
// at most its pixel bytes where no compositing manager runs, and closing all
// leaves the server at most 10 MiB for every 40 pins above what it held
// before them. The pins go first, on a server that has served nothing else
// of the run: where a server's allocator serves a block from depends on what
// it freed before (glibc raises its mmap threshold to the size of a larger
// block freed), so the baselines, run after the pins and the overlay's
// windows were freed, are served from the server's heap.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include "capture/overlay_window_shelf.h"
#include "capture/screen_capture_service.h"
#include "capture/selection_overlay_adapter.h"
#include "common/floating_snip_panel.h"
#include "common/png_save_file_prompt.h"
#include "core/image_buffer_pool.h"
#include "core/snip_geometry.h"
#include "pins/float_controller.h"
#include "pins/qt_pin_sheets.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/linux/memory_return.h"
#include "platform/own_windows.h"
#include "platform/qt_display_list.h"
#include "platform/qt_scheduler.h"
#include "platform/screen_space.h"
#include "platform/x11/x11_screen_grabber.h"
#include "platform/x11/x11_window_system.h"
#include "program_launch.h"
#include "support/alert_presenter.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "support/settings_store.h"

namespace tolva {
namespace {

constexpr int kPins = 100;
constexpr double kRetainedLimitMB = 5.0;
constexpr double kPerPinLimit = 1.2;
constexpr QSize kRegion(640, 400);
// At most 10 MiB kept for every 40 pins closed.
constexpr double kServerRetainedLimitMB = 10.0 * kPins / 40;

double statusMB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(field)) continue;
        return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}
double residentMB() { return statusMB("VmRSS:"); }

// The X server's private dirty memory (smaps_rollup), in MiB; 0 when the
// server cannot be found or read.
double serverMB() {
    static const qint64 pid = bench::xServerPid();
    if (!pid) return 0;
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        if (line.startsWith("Private_Dirty:"))
            return line.mid(14).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double pixelMB() { return double(kRegion.width()) * kRegion.height() * 4 / (1024.0 * 1024.0); }

// What the server holds for the windows in `make` (one call a window), once
// all are shown and once they are gone again.
struct ServerCost {
    double perWindowMB = 0;
    double retainedMB = 0;
};

// Runs the event loop until `done` or `ms` pass.
template <typename Done>
bool pumpUntil(Done done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // What the program's event loop does between events: objects let go
        // with deleteLater() (overlay windows, views) go now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

// Every visible window of ours has been exposed (so it has its buffer).
bool allExposed() {
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && !w->isExposed()) return false;
    return true;
}

// No pin shows an alert here; one that did would be answered at once.
class AnsweringAlerts final : public IAlertPresenter {
public:
    void show(const Alert&, QWidget*, Answer done) override {
        if (done) done(Alert::kFirstButton);
    }
    void showWithTextField(const Alert&, const AlertTextField& field, QWidget*, FieldAnswer done) override {
        if (done) done(Alert::kFirstButton, field.text);
    }
};

struct PinWorld {
    QtScheduler scheduler;
    ImageBufferPool imagePool;
    MemoryReturn memoryReturn{imagePool, scheduler};
    FakeDefaultsStore defaults;
    SettingsStore settings{defaults, scheduler};
    HUD hud{scheduler, [] { return false; }};
    QtPinSheets sheets;
    PngSaveFilePrompt savePrompt;
    AnsweringAlerts alerts;
    X11WindowSystem windowSystem;
    FocusRestorer focus{windowSystem};
    Dialogs dialogs{alerts, focus};
    QtDisplayList displays;
    std::shared_ptr<X11ScreenGrabber> grabber = [this] {
        auto g = std::make_shared<X11ScreenGrabber>(nullptr, &imagePool);
        memoryReturn.alsoRelease([g] { g->releaseBuffers(); });
        return g;
    }();
    ScreenCaptureService capture{grabber, displays, [] { return false; }, &OwnWindows::visible};
    FloatController controller{[this] {
        PinServices s{settings,  scheduler,    hud,
                      sheets,    savePrompt,   dialogs,
                      focus,     windowSystem, QGuiApplication::clipboard(),
                      &displays, &capture,     {},
                      nullptr,   &imagePool,   [this] { memoryReturn.restartQuietPeriod(); }};
        return s;
    }()};
    OverlayWindowShelf overlayShelf{scheduler};
    QObject receiver;
};

// One snip as the snip flow makes it: every display captured, the frozen
// overlay shown, then dismissed, the region cut from its display and pinned.
bool snipAndPin(PinWorld& world, int index) {
    std::optional<std::vector<DisplaySnapshot>> snapshots;
    std::optional<CaptureError> failure;
    world.capture.captureDisplays(&world.receiver, [&](CaptureResult<std::vector<DisplaySnapshot>> result) {
        if (result.ok())
            snapshots = std::move(result.value());
        else
            failure = result.error();
    });
    if (!pumpUntil([&] { return snapshots || failure; }, 10000) || !snapshots) return false;

    auto overlay =
        std::make_unique<SelectionOverlayAdapter>(*snapshots, false, world.displays, world.scheduler, &world.overlayShelf);
    overlay->present();
    pumpUntil(allExposed, 2000);
    overlay->dismiss();

    const DisplaySnapshot& first = snapshots->front();
    const Rect& frame = first.display.frame;
    // Spread over the display, so that the pins do not all sit in one place.
    const double x = frame.minX() + (index * 37) % int(std::max(1.0, frame.width() - kRegion.width()));
    const double y = frame.minY() + (index * 23) % int(std::max(1.0, frame.height() - kRegion.height()));
    const Rect selection(x, y, kRegion.width(), kRegion.height());
    const std::optional<QImage> image = SnipGeometry::crop(first.image, selection, first.display);
    if (!image) return false;
    world.controller.present(*image, selection, first.display, nullptr);
    snapshots.reset();
    overlay.reset();
    pumpUntil(allExposed, 2000);
    return true;
}

// Quiet long enough for the program's own release of idle buffers and kept
// overlay windows.
void quiet() {
    pumpFor(int(std::max(MemoryReturn::kQuietSeconds, OverlayWindowShelf::kKeepSeconds) * 1000) + 1500);
}

// The window's own cost: 100 bare panels of the pin's size, each painting
// one shared picture, so that they hold no pixels of their own; the pins'
// growth in this process is compared with it.
double barePanelMB = 0;
double pinMB = 0;

class PictureView final : public QWidget {
public:
    explicit PictureView(const QImage& image) : image_(image) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(rect(), image_);
    }

private:
    QImage image_;
};

Rect spreadFrame(int i) {
    return Rect(100 + (i * 37) % 1200, 100 + (i * 23) % 700, kRegion.width(), kRegion.height());
}

void reportServer(benchmark::State& state, const char* what, const ServerCost& cost) {
    state.counters["server_per_window_MB"] = cost.perWindowMB;
    state.counters["server_retained_MB"] = cost.retainedMB;
    std::printf("%s: the X server holds %.2f MB a window (%.2f x the pixels), %.1f MB once all are gone\n",
                what, cost.perWindowMB, cost.perWindowMB / pixelMB(), cost.retainedMB);
}

// The toolkit's own floor on this server: plain opaque top-level windows of
// the pin's size painting one shared picture.
void BM_Baseline100PlainWindows(benchmark::State& state) {
    QImage picture(kRegion, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 120));
    ServerCost cost;
    for (auto _ : state) {
        const double before = serverMB();
        {
            std::vector<std::unique_ptr<QWidget>> windows;
            for (int i = 0; i < kPins; ++i) {
                windows.push_back(std::make_unique<PictureView>(picture));
                QWidget& w = *windows.back();
                w.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
                w.setAttribute(Qt::WA_ShowWithoutActivating);
                w.setGeometry(ScreenSpace::current().toQtAligned(spreadFrame(i)));
                w.show();
                pumpUntil(allExposed, 2000);
            }
            pumpFor(300);
            cost.perWindowMB = (serverMB() - before) / kPins;
        }
        quiet();
        cost.retainedMB = serverMB() - before;
    }
    reportServer(state, "plain windows", cost);
}

void BM_Baseline100BarePanels(benchmark::State& state) {
    QImage picture(kRegion, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 120));
    double perPanelMB = 0, closedGrowth = 0;
    ServerCost server;
    for (auto _ : state) {
        const double before = residentMB();
        const double serverBefore = serverMB();
        {
            std::vector<std::unique_ptr<FloatingSnipPanel>> panels;
            for (int i = 0; i < kPins; ++i) {
                panels.push_back(std::make_unique<FloatingSnipPanel>(spreadFrame(i)));
                panels.back()->setContentView(new PictureView(picture));
                panels.back()->show();
                pumpUntil(allExposed, 2000);
            }
            pumpFor(300);
            perPanelMB = (residentMB() - before) / kPins;
            barePanelMB = perPanelMB;
            server.perWindowMB = (serverMB() - serverBefore) / kPins;
        }
        quiet();
        closedGrowth = residentMB() - before;
        server.retainedMB = serverMB() - serverBefore;
    }
    state.counters["per_panel_MB"] = perPanelMB;
    state.counters["retained_MB"] = closedGrowth;
    reportServer(state, "bare panels", server);
    std::printf("bare panels: %.2f MB a panel of %dx%d\n", perPanelMB, kRegion.width(), kRegion.height());
}

void BM_Snip100PinsThenCloseAll(benchmark::State& state) {
    const double bare = residentMB();
    PinWorld world;
    // A first snip and its pin closed, so fonts, caches and the first
    // allocation of every kind are not counted.
    if (!snipAndPin(world, 0)) {
        state.SkipWithError("the capture failed (no X server?)");
        return;
    }
    world.controller.closeAll();
    quiet();
    double perPinMB = 0, idle = 0, one = 0, hundred = 0, closed = 0;
    double serverIdle = 0, serverOne = 0, serverHundred = 0, serverClosed = 0;
    for (auto _ : state) {
        idle = residentMB();
        serverIdle = serverMB();
        bool ok = snipAndPin(world, 1);
        one = residentMB();
        serverOne = serverMB();
        for (int i = 2; ok && i <= kPins; ++i) ok = snipAndPin(world, i);
        if (!ok) {
            state.SkipWithError("a snip failed");
            return;
        }
        pumpFor(300);
        hundred = residentMB();
        serverHundred = serverMB();
        world.controller.closeAll();
        quiet();
        closed = residentMB();
        serverClosed = serverMB();
        // From the first pin on: the buffers the first snip leaves for the
        // next one are not a cost of each pin.
        perPinMB = (hundred - one) / (kPins - 1);
    }
    const double pixelMB = tolva::pixelMB();
    state.counters["bare_MB"] = bare;
    state.counters["idle_MB"] = idle;
    state.counters["one_pin_MB"] = one;
    state.counters["pins100_MB"] = hundred;
    state.counters["closed_MB"] = closed;
    state.counters["per_pin_MB"] = perPinMB;
    state.counters["pin_pixels_MB"] = pixelMB;
    state.counters["retained_MB"] = closed - idle;
    std::printf(
        "pins: bare %.1f MB, idle %.1f MB, one pin %.1f MB, 100 pins %.1f MB, after closing %.1f MB\n", bare,
        idle, one, hundred, closed);
    std::printf("pins: %.2f MB a pin for %.2f MB of pixels (%.2f x)\n", perPinMB, pixelMB,
                perPinMB / pixelMB);
    state.counters["per_pin_over_pixels"] = perPinMB / pixelMB;
    pinMB = perPinMB;
    const ServerCost server{(serverHundred - serverOne) / (kPins - 1), serverClosed - serverIdle};
    std::printf(
        "pins: the X server %.1f MB idle, %.1f MB with one pin, %.1f MB with 100, %.1f MB after closing\n",
        serverIdle, serverOne, serverHundred, serverClosed);
    reportServer(state, "pins", server);
    const bool compositing = world.windowSystem.compositorRunning();
    if (!world.controller.pins().empty()) state.SkipWithError("pins stayed open");
    if (serverIdle > 0 && server.retainedMB > kServerRetainedLimitMB)
        state.SkipWithError("the X server kept more than 10 MiB for every 40 pins after they were closed");
    if (serverIdle > 0 && !compositing && server.perWindowMB > pixelMB)
        state.SkipWithError("a pin costs the X server more than its pixels without a compositing manager");
    if (closed - idle > kRetainedLimitMB)
        state.SkipWithError("more than 5 MB stayed after closing every pin");
}

// The pins' own part, beyond the bare panels measured after them.
void BM_PinsBeyondBarePanels(benchmark::State& state) {
    for (auto _ : state) {
    }
    const double ownPart = (pinMB - barePanelMB) / pixelMB();
    std::printf("pins: beyond a bare panel's %.2f MB, %.2f x the pixels\n", barePanelMB, ownPart);
    state.counters["beyond_panel_over_pixels"] = ownPart;
    if (ownPart > kPerPinLimit)
        state.SkipWithError("a pin costs more than 1.2 x its pixels beyond its window");
}

BENCHMARK(BM_Snip100PinsThenCloseAll)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline100PlainWindows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline100BarePanels)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PinsBeyondBarePanels)->Iterations(1);

}  // namespace
}  // namespace tolva

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "pins_bench needs an X server (run it under tests/x11/run-under-x.sh)\n");
        return 0;
    }
    tolva::MemoryReturn::returnLargeBlocksOnFree();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
