#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QObject>
#include <QThreadPool>

#include "common/i_ocr_service.h"
#include "ocr/ocr_backend.h"
#include "platform/scheduler.h"

namespace tolva {

// Recognises text and barcodes off the GUI thread. Recognisers come from the
// text-recognition module (`OcrBackendModule`), made on first use (never at
// start, so an idle program carries none), kept warm while reads follow each
// other (one per worker thread), and released with their worker thread once
// no read has come for `kIdleSeconds`. It keeps no other state between calls.
class OcrService final : public QObject, public IOcrService {
    Q_OBJECT
public:
    static constexpr double kIdleSeconds = 180;

    // Without a scheduler the recognisers are kept for the service's life.
    // `afterRelease` runs on this thread once released recognisers are gone
    // (the program hands freed memory back to the system there).
    explicit OcrService(IScheduler* scheduler = nullptr, OcrRecognizerConfig config = {}, int workers = 1,
                        std::function<void()> afterRelease = {}, QObject* parent = nullptr);
    ~OcrService() override;

    void recognizeTextAndBarcodes(const QImage& image, QObject* receiver, ResultDone done) override;
    void recognizeText(const QImage& image, QObject* receiver, TextDone done) override;

    // The one string a caller that wants no split reads.
    static OcrOutcome<QString> textOf(const OcrOutcome<OcrResult>& outcome);
    // Empty text and no barcode become `noText`.
    static OcrOutcome<OcrResult> asAnswer(OcrOutcome<OcrResult> outcome);

    // Waits for the running work (tests and shutdown).
    void waitForDone();
    // The recognisers kept warm now.
    int warmRecognizers();

private:
    std::unique_ptr<IOcrRecognizer> takeRecognizer(QString* failure);
    void giveBack(std::unique_ptr<IOcrRecognizer> recognizer);
    void releaseIdle();

    IScheduler* scheduler_;
    OcrRecognizerConfig config_;
    std::function<void()> afterRelease_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<IOcrRecognizer>> idle_;
    int running_ = 0;
    std::unique_ptr<ScheduledTask> releaseTask_;
    QThreadPool pool_;
};

}  // namespace tolva
