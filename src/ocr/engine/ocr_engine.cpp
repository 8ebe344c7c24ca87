#include "ocr/engine/ocr_engine.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include <omp.h>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

// Payloads as UTF-8 strings.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include "ocr/engine/ocr_image_preparation.h"
#include "ocr/engine/ocr_engine_log.h"
#include "ocr/engine/recognized_line.h"

namespace tolva {

namespace {

// Below this mean confidence a "line" is noise read from pictures or
// borders, not text.
constexpr float kMinLineConfidence = 40.0f;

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

OcrEngine::OcrEngine(Config config) : config_(std::move(config)) {}

OcrEngine::~OcrEngine() {
    if (!api_) return;
    api_->End();
    api_.reset();
    // The language's dictionaries stay in the library's own cache after the
    // last recogniser ends (megabytes that would never go, as the library is
    // never unloaded); only those no recogniser uses any more are freed.
    tesseract::TessBaseAPI::ClearPersistentCache();
}

bool OcrEngine::ensureLoaded() {
    if (loaded_) return true;
    if (!loadFailure_.isEmpty()) return false;
    api_ = std::make_unique<tesseract::TessBaseAPI>();
    const char* path = config_.dataPath.isEmpty() ? nullptr : config_.dataPath.constData();
    if (api_->Init(path, config_.language.constData(), tesseract::OEM_LSTM_ONLY) != 0) {
        const QString where = config_.dataPath.isEmpty()
                                  ? QStringLiteral("the system's Tesseract data folder")
                                  : QString::fromLocal8Bit(config_.dataPath);
        loadFailure_ = QStringLiteral("The language data \u201c%1\u201d could not be loaded from %2.")
                           .arg(QString::fromLatin1(config_.language), where);
        api_.reset();
        qCWarning(ocrEngineLog, "Tesseract could not load the language data \"%s\"", config_.language.constData());
        return false;
    }
    // Screen text comes in blocks, columns and scattered labels.
    api_->SetPageSegMode(tesseract::PSM_AUTO);
    loaded_ = true;
    return true;
}

QString OcrEngine::recognizeText(const QImage& image) {
    const OcrImagePreparation prepared = OcrImagePreparation::prepare(image);
    const QImage& grey = prepared.image;
    api_->SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    // The resolution the pixels really have: a screen's, not a scan's. Told
    // a scan's 300 dpi, the engine takes screen type for fine print and drops
    // words it reads well at the true size.
    api_->SetSourceResolution(sourceResolution(image, prepared.scale));
    if (api_->Recognize(nullptr) != 0) {
        qCCritical(ocrEngineLog, "Tesseract failed to recognise the image");
        api_->Clear();
        return {};
    }
    std::vector<RecognizedLine> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
    constexpr auto level = tesseract::RIL_TEXTLINE;
    // The engine's blocks are where columns may be; each line carries its
    // block, and the reading order decides which blocks really are columns.
    int block = -1;
    int paragraph = -1;
    if (it && !it->Empty(level)) {
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) ++block;
            if (it->IsAtBeginningOf(tesseract::RIL_PARA)) ++paragraph;
            std::unique_ptr<char[]> utf8(it->GetUTF8Text(level));
            if (!utf8) continue;
            if (it->Confidence(level) < kMinLineConfidence) continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            it->BoundingBox(level, &left, &top, &right, &bottom);
            QString text = QString::fromUtf8(utf8.get());
            while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
            lines.push_back({text, QRectF(left, top, right - left, bottom - top), block, paragraph});
        } while (it->Next(level));
    }
    api_->Clear();
    QStringList texts;
    const double imageHeight = grey.height() - 2 * prepared.border;
    for (const RecognizedLine& line : inReadingOrder(std::move(lines), imageHeight)) texts << line.text;
    return texts.join(QLatin1Char('\n')).trimmed();
}

QStringList OcrEngine::readBarcodes(const QImage& image) {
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
    }
    // std::set<QString> orders by UTF-16 code units; the payloads compare
    // by code points.
    QStringList sorted(payloads.begin(), payloads.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return sorted;
}

std::optional<OcrResult> OcrEngine::recognize(const QImage& image) {
    // Tesseract's parallel loops ask for teams of four whose threads
    // busy-wait for each other: on a region they spent three times the
    // read's wall time in CPU and finished no sooner. One thread reads as
    // fast at a third of the cost. Their loops name the team size, which
    // overrides omp_set_num_threads; with no active level allowed every
    // region runs on the calling thread alone, and no team is ever started
    // (the setting belongs to this thread's data environment).
    omp_set_max_active_levels(0);
    if (!ensureLoaded()) return std::nullopt;
    OcrResult result;
    if (!image.isNull()) {
        result.text = recognizeText(image);
        result.barcodes = readBarcodes(image);
    }
    return result;
}

}  // namespace tolva
