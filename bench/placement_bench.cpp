// A window placement from the moment the held shortcut is released (the
// overlay hands the chosen zone to the window manager) until the foreign
// window is verified at its place, beside `wmctrl -e` making the same move in
// the same run (the time until the window reads there). The release itself is
// seen within one poll of the hold monitor (0.03 s) or at once by its key
// events. Needs an X display with a window manager, e.g.
//   tests/x11/run-under-x.sh -- build/test/bench/placement_bench
#include <memory>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QProcess>

#include "core/placement_preferences.h"
#include "platform/fake/fake_permission_probe.h"
#include "x11/support/foreign_window.h"
#include "x11/support/window_frames.h"
#include "x11/support/x11_window_manager_stack.h"

namespace {

using namespace tolva;

struct Rig : test::X11WindowManagerStack<FakePermissionProbe> {
    Rig() {
        probe.accessibility = true;
        window = test::ForeignWindow::spawn(QStringLiteral("Bench window"), QRect(200, 200, 500, 400));
        const DisplayGeometry primary = displays.displays().front();
        const PlacementPreferences prefs;
        zones = {prefs.zone(PlacementSlot::left)->rect.frame(primary.visibleFrame),
                 prefs.zone(PlacementSlot::topRight)->rect.frame(primary.visibleFrame)};
    }
    std::optional<Rect> frame() { return test::managedFrame(window->window(), displays); }

    std::unique_ptr<test::ForeignWindow> window;
    std::vector<Rect> zones;
};

Rig* rig() {
    static Rig* r = new Rig;
    return r;
}

void BM_ReleaseToWindowPlaced(benchmark::State& state) {
    Rig& r = *rig();
    if (!r.window) return state.SkipWithError("no foreign window");
    const auto target = r.manager.capturePlacementTarget();
    if (!target) return state.SkipWithError("no target");
    std::size_t i = 0;
    for (auto _ : state) {
        const Rect& zone = r.zones[i++ % 2];
        r.manager.applyPlacement(zone, *target);
        if (r.manager.takeLastError()) return state.SkipWithError("placement refused");
    }
}
BENCHMARK(BM_ReleaseToWindowPlaced)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BaselineWmctrlMove(benchmark::State& state) {
    Rig& r = *rig();
    if (!r.window) return state.SkipWithError("no foreign window");
    const QRect desk0 = r.displays.screenSpace().toQtAligned(r.zones[0]);
    const QRect desk1 = r.displays.screenSpace().toQtAligned(r.zones[1]);
    std::size_t i = 0;
    for (auto _ : state) {
        const bool first = i++ % 2 == 0;
        const QRect d = first ? desk0 : desk1;
        // wmctrl sizes the client; its frame is what it lands as here.
        const int code = QProcess::execute(
            QStringLiteral("wmctrl"),
            {QStringLiteral("-i"), QStringLiteral("-r"), QString::number(r.window->window()),
             QStringLiteral("-e"),
             QStringLiteral("0,%1,%2,%3,%4").arg(d.x()).arg(d.y()).arg(d.width()).arg(d.height())});
        if (code != 0) return state.SkipWithError("wmctrl failed");
        test::waitUntil(
            [&] {
                const auto f = r.frame();
                return f && std::abs(f->minX() - (first ? r.zones[0] : r.zones[1]).minX()) <= 1;
            },
            2000);
    }
}
BENCHMARK(BM_BaselineWmctrlMove)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
