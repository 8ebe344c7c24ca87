#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QImage>

#include "ocr/ocr_backend.h"

namespace tesseract {
class TessBaseAPI;
}

namespace tolva {

// One Tesseract engine with its language data loaded, plus the barcode
// reader: recognises one image at a time on the thread that calls it. Loading
// the data takes a while, so an engine is made once and kept warm.
class OcrEngine final : public IOcrRecognizer {
public:
    using Config = OcrRecognizerConfig;

    explicit OcrEngine(Config config);
    ~OcrEngine() override;
    OcrEngine(const OcrEngine&) = delete;
    OcrEngine& operator=(const OcrEngine&) = delete;

    // The recognised text and barcodes (both may be empty), or nothing when
    // the language data cannot be loaded.
    std::optional<OcrResult> recognize(const QImage& image) override;
    QString loadFailure() const override { return loadFailure_; }

    // The distinct, non-empty payloads of the barcodes in the image, in
    // ascending order. Needs no engine.
    static QStringList readBarcodes(const QImage& image);

    // A screen's logical resolution: what the desktop's text sizes assume.
    static constexpr double kScreenDpi = 96;
    // The resolution to tell the engine for `image` (screen pixels at its
    // device pixel ratio) once enlarged by `preparedScale`.
    static int sourceResolution(const QImage& image, double preparedScale);

private:
    bool ensureLoaded();
    QString recognizeText(const QImage& image);

    Config config_;
    std::unique_ptr<tesseract::TessBaseAPI> api_;
    bool loaded_ = false;
    QString loadFailure_;
};

}  // namespace tolva
