#include "ocr/ocr_service.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>

#include "ocr/ocr_log.h"

namespace tolva {

OcrService::OcrService(OcrEngine::Config config, int workers, QObject* parent)
    : QObject(parent), config_(std::move(config)) {
    pool_.setMaxThreadCount(std::max(workers, 1));
    // A thread that ends would take its warm engine's thread with it; the
    // engines stay in `idle_` either way, but keeping the thread saves its
    // start-up on every call.
    pool_.setExpiryTimeout(-1);
}

OcrService::~OcrService() { pool_.waitForDone(); }

void OcrService::waitForDone() { pool_.waitForDone(); }

std::unique_ptr<OcrEngine> OcrService::takeEngine() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            std::unique_ptr<OcrEngine> engine = std::move(idle_.back());
            idle_.pop_back();
            return engine;
        }
    }
    return std::make_unique<OcrEngine>(config_);
}

void OcrService::giveBack(std::unique_ptr<OcrEngine> engine) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(engine));
}

OcrOutcome<OcrResult> OcrService::asAnswer(OcrOutcome<OcrResult> outcome) {
    if (outcome && outcome.value().text.isEmpty() && outcome.value().barcodes.isEmpty())
        return OcrError::noText();
    return outcome;
}

OcrOutcome<QString> OcrService::textOf(const OcrOutcome<OcrResult>& outcome) {
    if (!outcome) return outcome.error();
    if (!outcome.value().text.isEmpty()) return outcome.value().text;
    if (!outcome.value().barcodes.isEmpty()) return outcome.value().barcodes.join(QLatin1Char('\n'));
    return OcrError::noText();
}

void OcrService::recognizeTextAndBarcodes(const QImage& image, QObject* receiver, ResultDone done) {
    QPointer<QObject> guard(receiver);
    QPointer<OcrService> self(this);
    pool_.start([this, self, guard, image, done = std::move(done)]() mutable {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<OcrEngine> engine = takeEngine();
        OcrOutcome<OcrResult> outcome = asAnswer(engine->recognize(image));
        giveBack(std::move(engine));
        qCDebug(ocrLog, "Recognised a %dx%d image in %lld ms", image.width(), image.height(),
                static_cast<long long>(timer.elapsed()));
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [guard, done = std::move(done), outcome = std::move(outcome)]() mutable {
                if (guard) done(std::move(outcome));
            },
            Qt::QueuedConnection);
    });
}

void OcrService::recognizeText(const QImage& image, QObject* receiver, TextDone done) {
    recognizeTextAndBarcodes(
        image, receiver, [done = std::move(done)](OcrOutcome<OcrResult> outcome) { done(textOf(outcome)); });
}

}  // namespace tolva
