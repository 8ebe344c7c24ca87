// Annotation rendering and history on a 5K capture (5120 × 2880 pixels).
//
// Flattening 500 strokes and 20 text notes into the image the way the pins
// do it (into a buffer of the program's pool, reused from one flattening to
// the next) beside the baseline of a plain QImage copy of the same image,
// the two in turns (bench::runPaired). Target: the median flattening at most
// 1.15 × the median copy (the ratio is the counter `x_baseline`); without
// the pool it is shown too.
//
// An undo step on a document of 500 strokes, for 10, 100 and 1000 points per
// stroke: the step must cost in proportion to the strokes, not the points,
// shown beside the baseline of copying the same document point by point.
#include <algorithm>

#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>

#include "core/annotation_flattener.h"
#include "core/annotation_history.h"
#include "core/image_buffer_pool.h"
#include "same_run_ratio.h"

namespace {

using tolva::AnnotationColor;
using tolva::AnnotationDocument;
using tolva::AnnotationStroke;
using tolva::AnnotationStrokeKind;
using tolva::AnnotationText;
using tolva::Point;

const QImage& capture() {
    static const QImage image = [] {
        QImage i(5120, 2880, QImage::Format_ARGB32_Premultiplied);
        i.fill(QColor(40, 90, 120));
        return i;
    }();
    return image;
}

// A deterministic spread of strokes of every kind over the whole image.
AnnotationDocument document(int strokes, int pointsPerStroke, int notes) {
    AnnotationDocument d;
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    for (int i = 0; i < strokes; ++i) {
        const auto kind = tolva::allAnnotationStrokeKinds[i % tolva::allAnnotationStrokeKinds.size()];
        QList<Point> points;
        Point p{next(), next()};
        for (int k = 0; k < pointsPerStroke; ++k) {
            points.append(p);
            p = {std::clamp(p.x + (next() - 0.5) * 0.02, 0.0, 1.0),
                 std::clamp(p.y + (next() - 0.5) * 0.02, 0.0, 1.0)};
        }
        d.addStroke(
            {QUuid::createUuid(), points, AnnotationColor::palette[i % 8], 0.002 + 0.004 * next(), kind});
    }
    for (int i = 0; i < notes; ++i) {
        d.addText({QUuid::createUuid(),
                   QStringLiteral("Note %1: a few words that wrap over two lines").arg(i),
                   {next() * 0.8, next() * 0.9},
                   AnnotationColor::palette[i % 8],
                   0.015,
                   0.2});
    }
    return d;
}

// A plain copy of the image (the baseline) and the flattening into a buffer
// of a pool, in turns.
void BM_Flatten500Strokes20NotesBesideCopy(benchmark::State& state) {
    const QImage& image = capture();
    const AnnotationDocument d = document(500, 50, 20);
    tolva::ImageBufferPool pool;
    bench::runPaired(
        state, "copy", 1.15,
        [&] {
            QImage copy = image.copy();
            benchmark::DoNotOptimize(copy.constBits());
        },
        [&] {
            auto flattened = tolva::AnnotationFlattener::flattenedImage(image, d, &pool);
            benchmark::DoNotOptimize(flattened->constBits());
        });
}
BENCHMARK(BM_Flatten500Strokes20NotesBesideCopy)->Iterations(9)->Unit(benchmark::kMillisecond);

// The same without the pool: a fresh buffer each time.
void BM_Flatten500Strokes20NotesFreshBuffer(benchmark::State& state) {
    const QImage& image = capture();
    const AnnotationDocument d = document(500, 50, 20);
    for (auto _ : state) {
        auto flattened = tolva::AnnotationFlattener::flattenedImage(image, d);
        benchmark::DoNotOptimize(flattened->constBits());
    }
}
BENCHMARK(BM_Flatten500Strokes20NotesFreshBuffer)->Unit(benchmark::kMillisecond);

// Copies every point, as a snapshot without shared storage would.
AnnotationDocument deepCopy(const AnnotationDocument& d) {
    AnnotationDocument copy;
    copy.strokes.reserve(d.strokes.size());
    for (const AnnotationStroke& s : d.strokes) {
        AnnotationStroke c = s;
        c.points = QList<Point>(s.points.cbegin(), s.points.cend());
        copy.strokes.append(c);
    }
    copy.texts = QList<AnnotationText>(d.texts.cbegin(), d.texts.cend());
    return copy;
}

void BM_BaselineDeepCopy500Strokes(benchmark::State& state) {
    const AnnotationDocument d = document(500, int(state.range(0)), 0);
    for (auto _ : state) {
        AnnotationDocument copy = deepCopy(d);
        benchmark::DoNotOptimize(copy.strokes.constData());
    }
}
BENCHMARK(BM_BaselineDeepCopy500Strokes)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One undo step for moving one stroke: the snapshot, then the change.
void BM_UndoStep500Strokes(benchmark::State& state) {
    tolva::AnnotationHistory history(document(500, int(state.range(0)), 0), 50);
    for (auto _ : state) {
        history.perform([](AnnotationDocument& d) { d.strokes[250].points[0].x += 1e-9; });
        benchmark::DoNotOptimize(history.document().strokes.constData());
    }
}
BENCHMARK(BM_UndoStep500Strokes)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // text layout needs the font database
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
