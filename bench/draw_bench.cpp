// Screen drawing on a 2560 × 1440 canvas while a 2000-point pen stroke is
// being drawn, with 200 committed strokes already on it.
//
// Target: the repaint that follows one more pointer move (only the newest
// segment's area) takes at most 16.7 ms, so the ink follows the pointer at
// 60 frames a second or better. Beside it, the baseline of repainting the
// whole canvas with the same ink, which the incremental repaint avoids.
#include <cmath>
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QRegion>

#include "platform/fake/fake_scheduler.h"
#include "screendraw/screen_draw_canvas_view.h"

namespace {

using namespace tolva;

constexpr int kWidth = 2560;
constexpr int kHeight = 1440;
constexpr int kPoints = 2000;

QPointF strokePoint(int i) {
    // A zigzag over the whole canvas, points 3 canvas points apart along x.
    const double x = 20 + std::fmod(i * 3.0, kWidth - 40);
    const double y = 200 + 500 * std::sin(i * 0.05) + (i / 800) * 100;
    return {x, y};
}

void send(ScreenDrawCanvasView& canvas, QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, p, p, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(&canvas, &e);
}

struct Scene {
    FakeScheduler scheduler;
    ScreenDrawCanvasView canvas{scheduler, nullptr};
    QImage target{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};

    Scene() {
        canvas.resize(kWidth, kHeight);
        AnnotationDocument doc;
        for (int s = 0; s < 200; ++s) {
            AnnotationStroke stroke{
                QUuid::createUuid(), {}, AnnotationColor::Blue, 4.0 / kWidth, AnnotationStrokeKind::freehand};
            for (int i = 0; i < 50; ++i)
                stroke.points.append(
                    Point{(s * 12 + i * 2.0) / kWidth, (100 + s * 6 + 20 * std::sin(i)) / kHeight});
            doc.addStroke(stroke);
        }
        canvas.resetHistory(doc);
        send(canvas, QEvent::MouseButtonPress, strokePoint(0), Qt::LeftButton);
        for (int i = 1; i < kPoints; ++i) send(canvas, QEvent::MouseMove, strokePoint(i), Qt::LeftButton);
        target.fill(Qt::transparent);
        canvas.render(&target);  // builds the committed ink once, as the first frame does
    }
    // The area the newest segment covers, as the canvas asks to repaint it.
    QRegion newestSegment() const {
        const QPointF a = strokePoint(kPoints - 2), b = strokePoint(kPoints - 1);
        return QRegion(QRectF(a, b).normalized().adjusted(-5, -5, 5, 5).toAlignedRect());
    }
};

Scene& scene() {
    static Scene* s = new Scene;
    return *s;
}

void BM_IncrementalRepaint(benchmark::State& state) {
    Scene& s = scene();
    const QRegion dirty = s.newestSegment();
    for (auto _ : state) {
        s.canvas.render(&s.target, dirty.boundingRect().topLeft(), dirty);
        benchmark::DoNotOptimize(s.target.constBits());
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IncrementalRepaint)->Unit(benchmark::kMillisecond);

void BM_FullRepaintBaseline(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.canvas.render(&s.target);
        benchmark::DoNotOptimize(s.target.constBits());
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRepaintBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
