// Annotation rendering and history on a 5K capture (5120 × 2880 pixels).
//
// Flattening 500 strokes and 20 text notes into the image the way the pins
// do it (into a buffer of the program's pool, reused from one flattening to
// the next) beside a baseline that does the same drawing plainly: a QImage
// copy, then one antialiased QPainter drawing each stroke with the plain
// call for its kind and each note as a rounded box with wrapped text, the
// two in turns (bench::runPaired). Target: the median flattening at most
// 1.25 × the median plain drawing (the counter `x_baseline`): the
// flattener's own work (colour space, note layout, arrow heads) costs little
// beside the drawing both do. Without the pool it is shown too.
//
// An undo step on a document of 500 strokes, for 10, 100 and 1000 points per
// stroke: the step must cost in proportion to the strokes, not the points,
// shown beside the baseline of copying the same document point by point.
#include <algorithm>

#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "core/annotation_flattener.h"
#include "core/annotation_history.h"
#include "core/annotation_text_renderer.h"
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

// The same strokes and notes drawn the plain way over a copy of the image.
QImage drawnPlainly(const QImage& image, const AnnotationDocument& d) {
    QImage out = image.copy();
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double w = out.width(), h = out.height();
    const auto pixel = [&](Point q) { return QPointF(q.x * w, q.y * h); };
    for (const AnnotationStroke& s : d.strokes) {
        if (s.points.isEmpty()) continue;
        p.setPen(QPen(s.color.toQColor(), std::max(1.0, s.width * w), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const QPointF a = pixel(s.points.first()), b = pixel(s.points.last());
        switch (s.kind) {
            case AnnotationStrokeKind::freehand: {
                QPolygonF line;
                for (const Point& q : s.points) line.append(pixel(q));
                p.drawPolyline(line);
                break;
            }
            case AnnotationStrokeKind::rectangle:
                p.drawRect(QRectF(a, b).normalized());
                break;
            case AnnotationStrokeKind::ellipse:
                p.drawEllipse(QRectF(a, b).normalized());
                break;
            case AnnotationStrokeKind::line:
            case AnnotationStrokeKind::arrow:
                p.drawLine(a, b);
                break;
        }
    }
    for (const AnnotationText& t : d.texts) {
        const tolva::Size size{w, h};
        p.setFont(tolva::AnnotationTextRenderer::font(t, size, 1));
        const QPointF at = pixel(t.position);
        const double wrap = tolva::AnnotationTextRenderer::wrapWidth(t, size, 1);
        const QRectF box = p.boundingRect(QRectF(at, QSizeF(wrap, 1e6)), Qt::TextWordWrap, t.text);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 230));
        p.drawRoundedRect(box.adjusted(-6, -4, 6, 4), 6, 6);
        p.setPen(t.color.toQColor());
        p.drawText(box, Qt::TextWordWrap, t.text);
    }
    p.end();
    return out;
}

// The plain drawing (the baseline) and the flattening into a buffer of a
// pool, in turns.
void BM_Flatten500Strokes20NotesBesidePlainDrawing(benchmark::State& state) {
    const QImage& image = capture();
    const AnnotationDocument d = document(500, 50, 20);
    tolva::ImageBufferPool pool;
    bench::runPaired(
        state, "plain drawing", 1.25,
        [&] {
            QImage plain = drawnPlainly(image, d);
            benchmark::DoNotOptimize(plain.constBits());
        },
        [&] {
            auto flattened = tolva::AnnotationFlattener::flattenedImage(image, d, &pool);
            benchmark::DoNotOptimize(flattened->constBits());
        });
}
BENCHMARK(BM_Flatten500Strokes20NotesBesidePlainDrawing)->Iterations(9)->Unit(benchmark::kMillisecond);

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
