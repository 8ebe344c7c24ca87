// Memory of pins: opening and closing 100 pins of an 800 × 600 capture must
// leave the resident set no more than 5 MB larger than before (what a user
// who pins and dismisses all day keeps paying for). Beside it the baseline:
// 100 bare floating windows of the same size opened and closed.
//
// Each measured round runs after one warm-up round, so fonts, caches and
// the first allocation of every kind are not counted. The growth is shown as
// the counter rss_growth_MB; a round over 5 MB is reported as an error.
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QWidget>

#include "common/floating_snip_panel.h"
#include "common/png_save_file_prompt.h"
#include "pins/float_controller.h"
#include "pins/qt_pin_sheets.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_window_system.h"
#include "platform/qt_scheduler.h"
#include "support/alert_presenter.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "support/settings_store.h"

namespace tolva {
namespace {

constexpr int kPins = 100;
constexpr double kLimitMB = 5.0;

double residentMB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2) return 0;
    return fields[1].toDouble() * double(getpagesize()) / (1024.0 * 1024.0);
}

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    malloc_trim(0);
}

QImage capture() {
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(40, 90, 120));
    return image;
}

// No pin shows an alert here; one that did would be answered at once.
class AnsweringAlerts final : public IAlertPresenter {
public:
    int run(const Alert&) override { return Alert::kFirstButton; }
    int runWithTextField(const Alert&, AlertTextField&) override { return Alert::kFirstButton; }
};

struct PinWorld {
    QtScheduler scheduler;
    FakeDefaultsStore defaults;
    SettingsStore settings{defaults, scheduler};
    HUD hud{scheduler, [] { return false; }};
    QtPinSheets sheets;
    PngSaveFilePrompt savePrompt;
    AnsweringAlerts alerts;
    FakeWindowSystem windowSystem;
    FocusRestorer focus{windowSystem};
    Dialogs dialogs{alerts, focus};
    FloatController controller{[this] {
        return PinServices{settings, scheduler, hud, sheets, savePrompt, dialogs, focus, windowSystem,
                           QGuiApplication::clipboard(), nullptr, nullptr, {}, nullptr};
    }()};
};

const DisplayGeometry kDisplay{1, {0, 0, 1600, 900}, {0, 0, 1600, 900}, 1};

void openAndClosePins(PinWorld& world, const QImage& image) {
    for (int i = 0; i < kPins; ++i) world.controller.present(image, {100, 100, 800, 600}, kDisplay, nullptr);
    QCoreApplication::processEvents();
    world.controller.closeAll();
    settle();
}

void openAndCloseWindows(const QImage&) {
    std::vector<std::unique_ptr<FloatingSnipPanel>> panels;
    for (int i = 0; i < kPins; ++i) {
        panels.push_back(std::make_unique<FloatingSnipPanel>(Rect(100, 100, 800, 600)));
        panels.back()->setContentView(new QWidget);
        panels.back()->show();
    }
    QCoreApplication::processEvents();
    panels.clear();
    settle();
}

template <typename Round>
void measure(benchmark::State& state, Round round) {
    const QImage image = capture();
    round(image);  // warm-up
    double worst = 0;
    for (auto _ : state) {
        const double before = residentMB();
        round(image);
        worst = std::max(worst, residentMB() - before);
    }
    state.counters["rss_growth_MB"] = worst;
    if (worst > kLimitMB) state.SkipWithError("resident memory grew by more than 5 MB");
}

void BM_BaselineOpenClose100Windows(benchmark::State& state) { measure(state, openAndCloseWindows); }
BENCHMARK(BM_BaselineOpenClose100Windows)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OpenClose100Pins(benchmark::State& state) {
    PinWorld world;
    measure(state, [&world](const QImage& image) { openAndClosePins(world, image); });
    if (!world.controller.pins().empty()) state.SkipWithError("pins stayed open");
}
BENCHMARK(BM_OpenClose100Pins)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tolva

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
