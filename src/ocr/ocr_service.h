#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QObject>
#include <QThreadPool>

#include "common/i_ocr_service.h"
#include "ocr/ocr_backend.h"
#include "ocr/ocr_backend_module.h"
#include "platform/scheduler.h"

namespace tolva {

// Recognises text and barcodes off the GUI thread. Recognisers come from the
// text-recognition module (`OcrBackendModule`), made on first use (never at
// start, so an idle program carries none), kept warm while reads follow each
// other (one per worker thread), and released with their worker thread once
// no read has come for `kIdleSeconds`; the module is closed with them, and
// the next read opens it again. It keeps no other state between calls.
class OcrService final : public QObject, public IOcrService {
    Q_OBJECT
public:
    // Reads come in runs (a few regions copied one after another); a
    // recogniser costs a few hundred milliseconds to make again and tens of
    // megabytes to keep.
    static constexpr double kIdleSeconds = 30;

    // Without a scheduler the recognisers are kept for the service's life.
    // `afterRelease` runs on this thread once released recognisers are gone
    // and the module is closed (the program hands freed memory back to the
    // system there). `module`: the program's own unless given.
    explicit OcrService(IScheduler* scheduler = nullptr, OcrRecognizerConfig config = {}, int workers = 1,
                        std::function<void()> afterRelease = {}, OcrBackendModule* module = nullptr,
                        QObject* parent = nullptr);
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
    OcrBackendModule& module_;
    std::mutex mutex_;
    // Holds the module open while recognisers of it live.
    std::unique_ptr<OcrBackendModule::Use> use_;
    std::vector<std::unique_ptr<IOcrRecognizer>> idle_;
    int running_ = 0;
    std::unique_ptr<ScheduledTask> releaseTask_;
    QThreadPool pool_;
};

}  // namespace tolva
