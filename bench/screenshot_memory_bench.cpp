// What the screenshot feature's pictures cost in memory.
//
// The editor: the resident set before a 4K screenshot (3840 × 2160) is
// opened, with the file open and 16 edits made (each a new picture, the
// earlier ones undo steps), and after its window was closed. The baseline is
// the resident set before, in the same run (after one open and close, so
// code and fonts are in); target: after closing, back within 8 MB of it.
//
// The card of a PNG bomb: a 0.7 MB file of 15000 × 15000 pixels (900 MB
// decoded) read for its card the way the watcher does, beside the baseline
// of a file just the card's size read the same way. Measured is the growth
// of the peak resident set (VmHWM, reset before each); target: the bomb's at
// most four times the card's decoded pixels (480 × 320 × 4 bytes).
#include <cstdio>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtEndian>

#include "fakes/fake_alert_presenter.h"
#include "fakes/scripted_save_prompt.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/fake/fake_window_system.h"
#include "platform/linux/memory_return.h"
#include "screenshot/background_work.h"
#include "screenshot/screenshot_editor_canvas.h"
#include "screenshot/screenshot_editor_controller.h"
#include "screenshot/screenshot_editor_view.h"
#include "screenshot/screenshot_editor_window.h"
#include "screenshot/screenshot_file_reader.h"
#include "screenshot/screenshot_thumbnail_controller.h"
#include "screenshot/screenshot_watcher.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/hud.h"

namespace {

using namespace tolva;

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double statusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(field)) continue;
        return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() * 1024;
    }
    return 0;
}

// The peak resident set starts again from the present one.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

constexpr double kMB = 1024 * 1024;

void processEvents() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QString screenshotFile(const QTemporaryDir& dir) {
    QImage image(3840, 2160, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) row[x] = qRgb(x % 256, y % 256, (x / 16 + y / 16) % 256);
    }
    const QString path = dir.filePath(QStringLiteral("Screenshot 4K.png"));
    image.save(path);
    return path;
}

class Editor {
public:
    ScreenshotEditorController controller{{dialogs, hud, savePrompt, windowSystem, nullptr}};

    void openAndEdit(const QString& path, int edits) {
        controller.open(path);
        ScreenshotEditorView& view = *controller.editorView();
        ScreenshotEditorCanvas& canvas = view.canvas();
        canvas.setTool(ScreenshotEditorCanvas::Tool::rectangle);
        const QRectF shown = canvas.imageDisplayRect();
        for (int i = 0; i < edits; ++i) {
            // A rectangle from near one corner to near the other.
            const QPointF from = shown.topLeft() + QPointF(10 + i, 10 + i);
            const QPointF to = shown.bottomRight() - QPointF(10 + i, 10 + i);
            QMouseEvent press(QEvent::MouseButtonPress, from, canvas.mapToGlobal(from), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&canvas, &press);
            QMouseEvent move(QEvent::MouseMove, to, canvas.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(&canvas, &move);
            QMouseEvent release(QEvent::MouseButtonRelease, to, canvas.mapToGlobal(to), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&canvas, &release);
        }
    }
    void closeWindow() {
        if (ScreenshotEditorWindow* window = controller.window()) window->close();
        processEvents();
    }
    int undoSteps() const {
        return controller.editorView() ? controller.editorView()->canvas().history().undoCount() : 0;
    }

private:
    FakeAlertPresenter alerts;
    FakeWindowSystem windowSystem;
    FocusRestorer focus{windowSystem};
    Dialogs dialogs{alerts, focus};
    FakeScheduler scheduler;
    HUD hud{scheduler, [] { return false; }, [] { return QPoint(10, 10); }};
    ScriptedSavePrompt savePrompt;
};

void BM_EditorMemoryAfterClosingBesideBefore(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = screenshotFile(dir);
    Editor editor;
    // Once untimed: code, plug-ins and fonts are in.
    editor.openAndEdit(path, 1);
    editor.closeWindow();
    double before = 0, open = 0, after = 0;
    int steps = 0;
    for (auto _ : state) {
        before = statusBytes("VmRSS");
        editor.openAndEdit(path, 16);
        steps = editor.undoSteps();
        open = statusBytes("VmRSS");
        editor.closeWindow();
        after = statusBytes("VmRSS");
    }
    state.counters["before_MB"] = before / kMB;
    state.counters["open_MB"] = open / kMB;
    state.counters["after_MB"] = after / kMB;
    state.counters["kept_MB"] = (after - before) / kMB;
    state.counters["undo_steps"] = steps;
    if (after - before > 8 * kMB) {
        std::fprintf(stderr, "the closed editor keeps %.1f MB (limit 8 MB)\n", (after - before) / kMB);
        state.SkipWithError("a closed editor keeps its memory");
    }
}
BENCHMARK(BM_EditorMemoryAfterClosingBesideBefore)->Iterations(1)->Unit(benchmark::kMillisecond);

// A PNG of `size` whose rows are all black, compressed as far as it goes.
QByteArray blackPng(QSize size) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&png](const char* type, const QByteArray& data) {
        char length[4];
        qToBigEndian<quint32>(quint32(data.size()), length);
        png.append(length, 4);
        const QByteArray typed = QByteArray(type, 4) + data;
        png.append(typed);
        char crc[4];
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()),
                                            uInt(typed.size()))),
                              crc);
        png.append(crc, 4);
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(size.width()), header.data());
    qToBigEndian<quint32>(quint32(size.height()), header.data() + 4);
    header[8] = 8;  // bits per channel
    header[9] = 2;  // RGB
    chunk("IHDR", header);

    z_stream z{};
    deflateInit(&z, 9);
    const QByteArray row(1 + 3 * size.width(), '\0');  // filter byte 0, black pixels
    QByteArray compressed;
    char out[64 * 1024];
    for (int y = 0; y <= size.height(); ++y) {
        const bool last = y == size.height();
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = last ? 0 : uInt(row.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(out, int(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    chunk("IDAT", compressed);
    chunk("IEND", {});
    return png;
}

// The peak growth of reading `bytes` for a card, as the watcher does.
double cardPeakBytes(const QByteArray& bytes, ScreenshotThumbnailController& thumbnail) {
    processEvents();
    const double start = statusBytes("VmRSS");
    resetPeak();
    QSize full;
    const ScreenshotFileReader::Decoded decoded =
        ScreenshotFileReader::decodeToFit(bytes, ScreenshotWatcher::kThumbnailDecodeSize, &full);
    thumbnail.show(decoded.image, bytes, QStringLiteral("/nowhere/bomb.png"), nullptr, full);
    const double peak = statusBytes("VmHWM") - start;
    thumbnail.finishDismiss();
    processEvents();
    return peak;
}

void BM_BombCardPeakBesideACardSizedFile(benchmark::State& state) {
    const QSize box = ScreenshotWatcher::kThumbnailDecodeSize;
    const double cardBytes = double(box.width()) * box.height() * 4;
    const QByteArray small = blackPng(box);
    const QByteArray bomb = blackPng(QSize(15000, 15000));
    FakeScheduler scheduler;
    HUD hud{scheduler, [] { return false; }, [] { return QPoint(10, 10); }};
    ScreenshotThumbnailController thumbnail(scheduler, hud, nullptr);
    cardPeakBytes(small, thumbnail);  // once untimed
    double baseline = 0, measured = 0;
    for (auto _ : state) {
        baseline = cardPeakBytes(small, thumbnail);
        measured = cardPeakBytes(bomb, thumbnail);
    }
    state.counters["file_MB"] = bomb.size() / kMB;
    state.counters["card_pixels_MB"] = cardBytes / kMB;
    state.counters["baseline_peak_MB"] = baseline / kMB;
    state.counters["bomb_peak_MB"] = measured / kMB;
    state.counters["x_card_pixels"] = measured / cardBytes;
    if (measured > 4 * cardBytes) {
        std::fprintf(stderr, "the bomb's card peaked %.1f MB over the start (limit %.1f MB)\n", measured / kMB,
                     4 * cardBytes / kMB);
        state.SkipWithError("a card costs more than a card's pixels");
    }
}
BENCHMARK(BM_BombCardPeakBesideACardSizedFile)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program does at its start: large blocks go back when freed.
    tolva::MemoryReturn::returnLargeBlocksOnFree();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
