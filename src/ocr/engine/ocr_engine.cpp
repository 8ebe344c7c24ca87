#include "ocr/engine/ocr_engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include <omp.h>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

// Payloads as UTF-8 strings.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <QThread>

#include "ocr/engine/ocr_engine_log.h"
#include "ocr/engine/ocr_image_preparation.h"
#include "ocr/engine/ocr_page_layout.h"
#include "ocr/engine/recognized_line.h"

namespace tolva {

namespace {

// Below this mean confidence a "line" is noise read from pictures or
// borders, not text, unless one of its words is read with this much (a
// terminal's prompt, "$ ls -l", reads low for its "$").
constexpr float kMinLineConfidence = 40.0f;
constexpr float kMinWordConfidence = 60.0f;
// Threads a read uses where the machine has the cores.
constexpr int kDefaultThreads = 4;
// A piece holds at most this many lines: enough pieces for the threads to
// share, few enough that the engine's cost per block stays small.
constexpr int kPieceLines = 3;
// The prepared pixels of work that make a helper thread worth waking: about
// 60 ms of reading (three lines of 13 px text 300 px wide take 45 ms). Each
// thread more costs CPU of its own (caches and cores shared), which smaller
// shares did not earn back.
constexpr qint64 kWorkPerThread = 25'000;

ZXing::BarcodeFormats codesWeRead() {
    using F = ZXing::BarcodeFormat;
    return F::QRCode | F::MicroQRCode | F::DataMatrix | F::Aztec | F::PDF417 | F::Code128 | F::Code39 |
           F::EAN13 | F::EAN8 | F::UPCA | F::UPCE;
}

}  // namespace

int OcrEngine::sourceResolution(const QImage& image, double preparedScale) {
    const double ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    return int(std::lround(kScreenDpi * ratio * preparedScale));
}

struct OcrEngine::Lane {
    std::unique_ptr<tesseract::TessBaseAPI> api;
    bool tried = false;
};

OcrEngine::OcrEngine(Config config)
    : config_(std::move(config)),
      threads_(config_.threads > 0 ? config_.threads
                                   : std::clamp(QThread::idealThreadCount(), 1, kDefaultThreads)) {
    for (int i = 0; i < threads_; ++i) lanes_.push_back(std::make_unique<Lane>());
    for (std::size_t i = 1; i < lanes_.size(); ++i) freeHelperLanes_.push_back(lanes_[i].get());
    helpers_.setMaxThreadCount(std::max(threads_ - 1, 1));
    // A helper thread stays, asleep, while its engine is warm.
    helpers_.setExpiryTimeout(-1);
}

OcrEngine::~OcrEngine() {
    helpers_.waitForDone();
    helpers_.clear();
    bool any = false;
    for (const std::unique_ptr<Lane>& lane : lanes_) {
        if (!lane->api) continue;
        lane->api->End();
        lane->api.reset();
        any = true;
    }
    if (!any) return;
    // The language's dictionaries stay in the library's own cache after the
    // last recogniser ends (megabytes that would never go, as the library is
    // never unloaded); only those no recogniser uses any more are freed.
    tesseract::TessBaseAPI::ClearPersistentCache();
}

bool OcrEngine::load(Lane& lane) const {
    if (lane.tried) return bool(lane.api);
    lane.tried = true;
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    const char* path = config_.dataPath.isEmpty() ? nullptr : config_.dataPath.constData();
    if (api->Init(path, config_.language.constData(), tesseract::OEM_LSTM_ONLY) != 0) return false;
    // Each piece of the layout is one block of text.
    api->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    lane.api = std::move(api);
    return true;
}

bool OcrEngine::ensureLoaded() {
    if (loaded_) return true;
    if (!loadFailure_.isEmpty()) return false;
    if (!load(*lanes_.front())) {
        const QString where = config_.dataPath.isEmpty()
                                  ? QStringLiteral("the system's Tesseract data folder")
                                  : QString::fromLocal8Bit(config_.dataPath);
        loadFailure_ = QStringLiteral("The language data \u201c%1\u201d could not be loaded from %2.")
                           .arg(QString::fromLatin1(config_.language), where);
        qCWarning(ocrEngineLog, "Tesseract could not load the language data \"%s\"",
                  config_.language.constData());
        return false;
    }
    loaded_ = true;
    return true;
}

namespace {

// A word that the recogniser is unsure of, as tall as this many times the
// height of the text around it or with ink that runs on up and down that
// far, is a shape read as letters (an icon beside a dialog's text).
constexpr double kShapeHeights = 2.5;
constexpr float kShapeConfidence = 50.0f;
// A grey this much darker than the page's ground is ink.
constexpr int kShapeContrast = 48;
// A line under the filter is read again on its own, at its piece's size,
// enlarged this much more (up to the most the preparation enlarges) and at
// the pixels' own size; the surest reading is given.
constexpr int kRereadScale = 2;
constexpr int kMaxRereadScale = 4;
// A line of ink this much lower than the text is signs, not letters...
constexpr double kSignHeightShare = 0.75;
// ...and so is a line most of whose width is such signs.
constexpr double kSignWidthShare = 0.5;
// Letters' strokes are a tenth or so of their height, a bold face's a fifth.
constexpr double kThickStrokeShare = 0.3;
// Type at its own size with a line or a word read with less confidence than
// these is read once more at twice the size, and the surer reading of each
// line is given. (Small monospaced type: "tmpfs" read "tmpts", "12G" read
// "126" at its own size reads right larger.)
constexpr float kSureLine = 90.0f;
constexpr float kSureWord = 75.0f;
// A word read with less than this is read again on its own.
constexpr float kLostWord = 20.0f;

struct Word {
    QString text;
    QRectF box;  // in the page's pixels
    float confidence;
};

struct ReadLine {
    std::vector<Word> words;
    QRectF box;
    float confidence;
};

// The height of the piece's taller words: those with ascenders or
// descenders, most of a line's.
double tallWordHeight(const std::vector<ReadLine>& lines) {
    std::vector<double> heights;
    for (const ReadLine& line : lines)
        for (const Word& word : line.words) heights.push_back(word.box.height());
    if (heights.empty()) return 0;
    const auto at = heights.begin() + std::ptrdiff_t(heights.size() * 3 / 4);
    std::nth_element(heights.begin(), at, heights.end());
    return *at;
}

// Reads `rect` of the page, enlarged `scale` times, in the engine's present
// mode: its lines with their words, in the page's pixels.
std::vector<ReadLine> readRect(tesseract::TessBaseAPI& api, const QImage& source,
                               const OcrImagePreparation::Page& page, const QRect& rect, int scale) {
    const OcrImagePreparation prepared = OcrImagePreparation::piece(page, rect, scale);
    const QImage& grey = prepared.image;
    api.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    // The resolution the pixels really have: a screen's, not a scan's. Told
    // a scan's 300 dpi, the engine takes screen type for fine print and drops
    // words it reads well at the true size.
    api.SetSourceResolution(OcrEngine::sourceResolution(source, prepared.scale));
    std::vector<ReadLine> lines;
    if (api.Recognize(nullptr) != 0) {
        qCCritical(ocrEngineLog, "Tesseract failed to recognise a piece of the image");
        api.Clear();
        return lines;
    }
    const auto inPage = [&](int left, int top, int right, int bottom) {
        return QRectF((left - prepared.border) / prepared.scale + rect.x(),
                      (top - prepared.border) / prepared.scale + rect.y(), (right - left) / prepared.scale,
                      (bottom - top) / prepared.scale);
    };
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            ReadLine line{{}, {}, it->Confidence(tesseract::RIL_TEXTLINE)};
            int left = 0, top = 0, right = 0, bottom = 0;
            it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
            line.box = inPage(left, top, right, bottom);
            tesseract::ResultIterator word(*it);
            do {
                std::unique_ptr<char[]> utf8(word.GetUTF8Text(tesseract::RIL_WORD));
                if (!utf8) continue;
                const QString text = QString::fromUtf8(utf8.get()).trimmed();
                if (text.isEmpty()) continue;
                word.BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom);
                line.words.push_back(
                    {text, inPage(left, top, right, bottom), word.Confidence(tesseract::RIL_WORD)});
            } while (!word.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) &&
                     word.Next(tesseract::RIL_WORD));
            lines.push_back(std::move(line));
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();
    return lines;
}

// How far the ink under `box` runs on up and down from its middle: the rows
// with ink across the box's width, without a break.
int inkExtent(const QImage& grey, int ground, const QRectF& box) {
    const QRect r = box.toAlignedRect().intersected(grey.rect());
    if (r.isEmpty()) return 0;
    const int threshold = ground - kShapeContrast;
    const auto inked = [&](int y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x)
            if (row[x] < threshold) return true;
        return false;
    };
    const int middle = r.center().y();
    int top = middle, bottom = middle;
    while (top > 0 && inked(top - 1)) --top;
    while (bottom + 1 < grey.height() && inked(bottom + 1)) ++bottom;
    return bottom - top + 1;
}

// The text's height and ground in one piece of a page, against which a
// shape stands out.
struct Surroundings {
    const QImage& grey;
    int ground;      // where it is dark (a panel), no shapes are looked for
    double typical;  // 0: none
};

// Leaves out the shapes at the ends of `line` (words much taller in ink than
// the text around them that the recogniser is unsure of); whether what is
// left passes as a line of text.
bool keepText(ReadLine& line, const Surroundings& around) {
    // A shape stands beside the text, at either end of its line.
    const auto shape = [&around](const Word& w) {
        if (around.typical <= 0 || around.ground < 128 || w.confidence >= kShapeConfidence) return false;
        const double tall = kShapeHeights * around.typical;
        return w.box.height() > tall || inkExtent(around.grey, around.ground, w.box) > tall;
    };
    while (!line.words.empty() && shape(line.words.front())) line.words.erase(line.words.begin());
    while (!line.words.empty() && shape(line.words.back())) line.words.pop_back();
    // A sure dash or bar in a row of shapes read as letters (a table's rule
    // of "=") makes no line: the sure word must have a letter or digit.
    float best = 0;
    for (const Word& w : line.words)
        if (std::any_of(w.text.begin(), w.text.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            best = std::max(best, w.confidence);
    return !line.words.empty() && (line.confidence >= kMinLineConfidence || best >= kMinWordConfidence);
}

QString textOf(const ReadLine& line) {
    QStringList words;
    for (const Word& w : line.words) words << w.text;
    return words.join(u' ');
}

// Whether the recogniser doubts a word of the lines it read (a glyph it
// split in two, a letter it took for another), or a line as a whole.
bool doubtful(const std::vector<ReadLine>& lines) {
    for (const ReadLine& line : lines) {
        if (line.confidence < kSureLine) return true;
        for (const Word& w : line.words)
            if (w.confidence < kSureWord) return true;
    }
    return false;
}

// Of two readings of the same lines at two sizes, each line as the surer
// reading has it; a line only one reading found is given too.
void keepSurer(std::vector<ReadLine>& lines, std::vector<ReadLine> other) {
    const auto sameRow = [](const ReadLine& a, const ReadLine& b) {
        const double overlap = std::min(a.box.bottom(), b.box.bottom()) - std::max(a.box.top(), b.box.top());
        return overlap >= 0.5 * std::min(a.box.height(), b.box.height());
    };
    const std::size_t read = lines.size();
    for (ReadLine& again : other) {
        bool found = false;
        for (std::size_t i = 0; i < read; ++i) {
            if (!sameRow(lines[i], again)) continue;
            found = true;
            // Only a reading of the one line on this row is put in its place.
            const bool alone = std::count_if(other.begin(), other.end(),
                                             [&](const ReadLine& o) { return sameRow(lines[i], o); }) == 1;
            if (alone && again.confidence > lines[i].confidence) lines[i] = std::move(again);
            break;
        }
        if (!found) lines.push_back(std::move(again));
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const ReadLine& a, const ReadLine& b) { return a.box.top() < b.box.top(); });
}

// Whether the ink under `box` is drawn in strokes much thicker than a
// letter's of its height (the filled parts of an icon, a code's modules):
// the typical run of ink along its rows, against the box's height.
bool thickStrokes(const QImage& grey, int ground, const QRectF& box) {
    const QRect r = box.toAlignedRect().intersected(grey.rect());
    if (r.isEmpty()) return false;
    const int threshold = ground - kShapeContrast;
    std::vector<int> runs;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar* row = grey.constScanLine(y);
        int run = 0;
        for (int x = r.left(); x <= r.right() + 1; ++x) {
            if (x <= r.right() && row[x] < threshold) {
                ++run;
            } else if (run > 0) {
                runs.push_back(run);
                run = 0;
            }
        }
    }
    if (runs.empty()) return false;
    std::nth_element(runs.begin(), runs.begin() + std::ptrdiff_t(runs.size() / 2), runs.end());
    return runs[runs.size() / 2] >= kThickStrokeShare * r.height();
}

// Whether a line the recogniser is unsure of is no text by what it is: a row
// of signs well under the text's height (a rule of "=" or "-"), ink that
// runs on up and down far beyond it (an icon, a picture), or strokes far too
// thick for letters (an icon's fill, a code's modules).
bool notText(const ReadLine& line, const Surroundings& around) {
    if (around.typical <= 0) return false;
    double low = 0, all = 0;
    for (const Word& w : line.words) {
        all += w.box.width();
        if (w.box.height() < kSignHeightShare * around.typical) low += w.box.width();
    }
    if (low >= kSignWidthShare * all || line.box.height() < kSignHeightShare * around.typical) return true;
    return around.ground >= 128 &&
           (inkExtent(around.grey, around.ground, line.box) > kShapeHeights * around.typical ||
            thickStrokes(around.grey, around.ground, line.box));
}

double medianLineHeight(const std::vector<ReadLine>& lines) {
    std::vector<double> heights;
    for (const ReadLine& line : lines) heights.push_back(line.box.height());
    if (heights.empty()) return 0;
    std::nth_element(heights.begin(), heights.begin() + std::ptrdiff_t(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

// A line the recogniser is unsure of, read again on its own as one line at
// the piece's size, twice that and the pixels' own: `line` becomes the
// surest reading. `singleMode`: whether the engine already reads single
// lines.
void rereadAlone(tesseract::TessBaseAPI& api, const QImage& source, const OcrImagePreparation::Page& page,
                 const OcrPiece& piece, const Surroundings& around, ReadLine& line, bool& singleMode) {
    const int pad = int(std::ceil(line.box.height() / 4));
    const QRect own = line.box.toAlignedRect().adjusted(-pad, -pad, pad, pad).intersected(piece.rect);
    if (own.isEmpty()) return;
    if (!singleMode) api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    singleMode = true;
    std::vector<int> scales = {piece.scale};
    for (const int other : {std::min(piece.scale * kRereadScale, kMaxRereadScale), 1})
        if (std::find(scales.begin(), scales.end(), other) == scales.end()) scales.push_back(other);
    for (const int scale : scales) {
        std::vector<ReadLine> again = readRect(api, source, page, own, scale);
        if (again.size() != 1) continue;
        keepText(again.front(), around);
        if (again.front().words.empty() || again.front().confidence <= line.confidence) continue;
        again.front().box = line.box;
        line = std::move(again.front());
    }
}

// A word the recogniser all but gave up on in a line of type at its own size
// (a lone "0" between wide gaps read as "c:)") is read again on its own,
// enlarged, and the surer reading taken. (Enlarged bitmap type reads no
// better this way.)
void rereadLostWords(tesseract::TessBaseAPI& api, const QImage& source, const OcrImagePreparation::Page& page,
                     const OcrPiece& piece, ReadLine& line, bool& singleMode) {
    for (Word& word : line.words) {
        if (word.confidence >= kLostWord) continue;
        const int pad = int(std::ceil(line.box.height() / 4));
        const QRect own = QRectF(word.box.left(), line.box.top(), word.box.width(), line.box.height())
                              .toAlignedRect()
                              .adjusted(-pad, -pad, pad, pad)
                              .intersected(piece.rect);
        if (own.isEmpty()) continue;
        if (!singleMode) api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
        singleMode = true;
        for (const int scale : {2, 3}) {
            const std::vector<ReadLine> again = readRect(api, source, page, own, scale);
            if (again.size() != 1 || again.front().words.size() != 1) continue;
            const Word& alone = again.front().words.front();
            if (alone.confidence > word.confidence) word = {alone.text, word.box, alone.confidence};
        }
    }
}

// The lines Tesseract read in one piece, in the page's pixels. A line the
// recogniser is unsure of (small type, a path of thin strokes, bitmap
// glyphs) is read again on its own, as one line, at its size and at others;
// the surest reading is given. Only what is no text is left out.
std::vector<RecognizedLine> readPiece(tesseract::TessBaseAPI& api, const QImage& source,
                                      const OcrImagePreparation::Page& page, const OcrPiece& piece, int index,
                                      int pageTextHeight) {
    std::vector<ReadLine> read = readRect(api, source, page, piece.rect, piece.scale);
    if (piece.scale == 1 && doubtful(read)) keepSurer(read, readRect(api, source, page, piece.rect, 2));
    const Surroundings around{page.grey, OcrImagePreparation::backgroundGrey(page.grey.copy(piece.rect)),
                              tallWordHeight(read)};
    // What is no text is told by the height of the piece's lines; a piece
    // of one line (an icon beside a dialog's text, a table's rule) has none
    // to measure it against but the page's text.
    Surroundings shapes = around;
    shapes.typical = read.size() < 2 ? pageTextHeight : medianLineHeight(read);
    std::vector<RecognizedLine> lines;
    bool reread = false;
    for (ReadLine& line : read) {
        if (!keepText(line, around)) {
            if (line.words.empty() || notText(line, shapes)) continue;
            rereadAlone(api, source, page, piece, around, line, reread);
        }
        if (piece.scale == 1) rereadLostWords(api, source, page, piece, line, reread);
        lines.push_back({textOf(line), line.box, index, index});
    }
    if (reread) api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    return lines;
}

}  // namespace

// What the threads of one read share. Helpers hold it too, so that one the
// system runs only after the read is over finds nothing left and goes.
struct OcrEngine::Work {
    QImage image;
    OcrImagePreparation::Page page;
    std::vector<OcrPiece> pieces;
    int textHeight = 0;  // the page's
    // The jobs, biggest first so that the threads finish together: the
    // barcode scan of the whole image (-1), then the pieces.
    std::vector<int> order;
    std::atomic<std::size_t> next{0};
    std::vector<std::vector<RecognizedLine>> lines;
    QStringList barcodes;
    std::vector<QRect> codeAreas;  // where the barcodes are
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t done = 0;
};

void OcrEngine::runJobs(tesseract::TessBaseAPI& api, Work& work) {
    for (std::size_t job = work.next++; job < work.order.size(); job = work.next++) {
        const int piece = work.order[job];
        if (piece < 0)
            work.barcodes = readBarcodes(work.image, &work.codeAreas);
        else
            work.lines[std::size_t(piece)] = readPiece(
                api, work.image, work.page, work.pieces[std::size_t(piece)], piece, work.textHeight);
        std::lock_guard lock(work.mutex);
        if (++work.done == work.order.size()) work.finished.notify_all();
    }
}

OcrEngine::Lane* OcrEngine::takeHelperLane() {
    std::lock_guard lock(lanesMutex_);
    if (freeHelperLanes_.empty()) return nullptr;
    Lane* lane = freeHelperLanes_.back();
    freeHelperLanes_.pop_back();
    return lane;
}

void OcrEngine::giveBackHelperLane(Lane* lane) {
    std::lock_guard lock(lanesMutex_);
    freeHelperLanes_.push_back(lane);
}

OcrResult OcrEngine::read(const QImage& image) {
    auto work = std::make_shared<Work>();
    work->image = image;
    work->page = OcrImagePreparation::page(image);
    const OcrPageLayout layout(work->page.grey);
    work->pieces = layout.pieces(kPieceLines);
    work->textHeight = layout.inkHeight();
    const std::vector<OcrPiece>& pieces = work->pieces;
    const auto size = [&pieces](int i) {
        const OcrPiece& p = pieces[std::size_t(i)];
        return qint64(p.rect.width()) * p.rect.height() * p.scale * p.scale;
    };
    qint64 total = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        work->order.push_back(int(i));
        total += size(int(i));
    }
    std::stable_sort(work->order.begin(), work->order.end(),
                     [&size](int a, int b) { return size(a) > size(b); });
    work->order.insert(work->order.begin(), -1);
    work->lines.resize(pieces.size());
    // A helper is woken for each share of work big enough to be worth it.
    const int threads = int(std::clamp<qint64>(total / kWorkPerThread + 1, 1,
                                               std::min<qint64>(threads_, qint64(work->order.size()))));
    for (int i = 1; i < threads; ++i)
        helpers_.start([this, work] {
            if (work->next.load() >= work->order.size()) return;
            Lane* lane = takeHelperLane();
            if (!lane) return;
            // Tesseract's parallel loops ask for teams of four whose threads
            // busy-wait for each other: they spent three times a read's wall
            // time in CPU and finished no sooner. With no active level
            // allowed every loop runs on its calling thread alone and no team
            // is ever started (the setting belongs to each thread's data
            // environment).
            omp_set_max_active_levels(0);
            if (load(*lane)) runJobs(*lane->api, *work);
            giveBackHelperLane(lane);
        });
    runJobs(*lanes_.front()->api, *work);
    // Only for the jobs helpers are still on: one that has not started by
    // now finds nothing left.
    {
        std::unique_lock lock(work->mutex);
        work->finished.wait(lock, [&work] { return work->done == work->order.size(); });
    }

    // A barcode's modules are no text, however the recogniser read them.
    const auto inCode = [&work](const RecognizedLine& line) {
        double covered = 0;
        for (const QRect& code : work->codeAreas) {
            const QRectF both = line.box.intersected(QRectF(code));
            covered += both.width() * both.height();
        }
        return covered > line.box.width() * line.box.height() / 2;
    };
    QStringList texts;
    for (std::vector<RecognizedLine>& lines : work->lines) {
        std::erase_if(lines, inCode);
        for (const RecognizedLine& line : inReadingOrder(std::move(lines), work->page.grey.height()))
            texts << line.text;
    }
    return {texts.join(QLatin1Char('\n')).trimmed(), work->barcodes};
}

QStringList OcrEngine::readBarcodes(const QImage& image) { return readBarcodes(image, nullptr); }

QStringList OcrEngine::readBarcodes(const QImage& image, std::vector<QRect>* areas) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()), 1);
    ZXing::DecodeHints hints;
    hints.setFormats(codesWeRead());
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    std::set<QString> payloads;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid()) continue;
        const QString payload = QString::fromStdString(result.text());
        if (!payload.isEmpty()) payloads.insert(payload);
        if (!areas) continue;
        QRect area;
        for (const ZXing::PointI& corner : result.position())
            area = area.united(QRect(corner.x, corner.y, 1, 1));
        areas->push_back(area);
    }
    // std::set<QString> orders by UTF-16 code units; the payloads compare
    // by code points.
    QStringList sorted(payloads.begin(), payloads.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return sorted;
}

std::optional<OcrResult> OcrEngine::recognize(const QImage& image) {
    omp_set_max_active_levels(0);
    if (!ensureLoaded()) return std::nullopt;
    if (image.isNull()) return OcrResult{};
    return read(image);
}

}  // namespace tolva
