#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include <QObject>
#include <QThreadPool>

#include "common/i_ocr_service.h"
#include "ocr/ocr_engine.h"

namespace tolva {

// Recognises text and barcodes off the GUI thread. Engines are made on first
// use (never at start, so an idle program carries none) and kept warm: one
// per worker thread. It keeps no state between calls beyond them.
class OcrService final : public QObject, public IOcrService {
    Q_OBJECT
public:
    explicit OcrService(OcrEngine::Config config = {}, int workers = 1, QObject* parent = nullptr);
    ~OcrService() override;

    void recognizeTextAndBarcodes(const QImage& image, QObject* receiver, ResultDone done) override;
    void recognizeText(const QImage& image, QObject* receiver, TextDone done) override;

    // The one string a caller that wants no split reads.
    static OcrOutcome<QString> textOf(const OcrOutcome<OcrResult>& outcome);
    // Empty text and no barcode become `noText`.
    static OcrOutcome<OcrResult> asAnswer(OcrOutcome<OcrResult> outcome);

    // Waits for the running work (tests and shutdown).
    void waitForDone();

private:
    std::unique_ptr<OcrEngine> takeEngine();
    void giveBack(std::unique_ptr<OcrEngine> engine);

    OcrEngine::Config config_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<OcrEngine>> idle_;
    QThreadPool pool_;
};

}  // namespace tolva
