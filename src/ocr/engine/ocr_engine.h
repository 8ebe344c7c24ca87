#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QThreadPool>

#include "ocr/ocr_backend.h"

namespace tesseract {
class TessBaseAPI;
}

namespace tolva {

// Tesseract engines with their language data loaded, plus the barcode
// reader: recognises one image at a time. The image's layout is found first
// (`OcrPageLayout`); its pieces are read on the calling thread and, where
// there are enough of them, on helper threads of the recogniser's own, each
// with an engine of its own (`Config::threads` in all). Loading the data
// takes a while, so engines are made on their first use and kept warm with
// their threads, which sleep between reads.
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

    // The threads a read may use.
    int threads() const { return threads_; }

private:
    struct Lane;
    struct Work;
    // The payloads, and where each barcode is in `areas` when given.
    static QStringList readBarcodes(const QImage& image, std::vector<QRect>* areas);
    bool ensureLoaded();
    bool load(Lane& lane) const;
    OcrResult read(const QImage& image);
    static void runJobs(tesseract::TessBaseAPI& api, Work& work);
    Lane* takeHelperLane();
    void giveBackHelperLane(Lane* lane);

    Config config_;
    int threads_;
    // One engine a thread; the first is the calling thread's, the others
    // each taken by one helper at a time.
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::mutex lanesMutex_;
    std::vector<Lane*> freeHelperLanes_;
    QThreadPool helpers_;
    bool loaded_ = false;
    QString loadFailure_;
};

}  // namespace tolva
