/*
 * Reads images on a thread pool and hands the answers back on the service's own thread. Each read
 * borrows a recogniser from `idle_`, or makes one, and returns it when done; once reads stop for a
 * while, `releaseIdle` sends the idle ones and the hold on the module to a worker to be destroyed.
 * `mutex_` guards `idle_`, `use_` and `running_`. A recogniser must be gone before the `Use` it
 * was made under.
 */
#include "ocr/ocr_service.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>

#include "ocr/ocr_backend_module.h"
#include "ocr/ocr_log.h"
#include "platform/linux/memory_return.h"

namespace tolva {

OcrService::OcrService(IScheduler* scheduler, OcrRecognizerConfig config, int workers,
                       std::function<void()> afterRelease, OcrBackendModule* module, QObject* parent)
    : QObject(parent),
      scheduler_(scheduler),
      config_(std::move(config)),
      afterRelease_(std::move(afterRelease)),
      module_(module ? *module : OcrBackendModule::program()) {
    pool_.setMaxThreadCount(std::max(workers, 1));
    // A worker thread stays while its recogniser is warm; the release ends
    // both.
    pool_.setExpiryTimeout(-1);
    if (scheduler_) releaseTask_ = std::make_unique<ScheduledTask>(*scheduler_);
}

OcrService::~OcrService() {
    // First no new release may start; then the wait lets running tasks finish, as they use this
    // object through a plain pointer. Answers still queued go with the object, so their callbacks
    // do not run.
    releaseTask_.reset();
    pool_.waitForDone();
    // The recognisers go before the module could.
    idle_.clear();
    use_.reset();
}

void OcrService::waitForDone() { pool_.waitForDone(); }

int OcrService::warmRecognizers() {
    std::lock_guard lock(mutex_);
    return int(idle_.size());
}

// Called on a worker. With two workers and one idle recogniser, a second read at the same time
// finds `idle_` empty and makes its own.
std::unique_ptr<IOcrRecognizer> OcrService::takeRecognizer(QString* failure) {
    IOcrBackend* backend = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            std::unique_ptr<IOcrRecognizer> recognizer = std::move(idle_.back());
            idle_.pop_back();
            return recognizer;
        }
        if (!use_) use_ = std::make_unique<OcrBackendModule::Use>(module_);
        backend = use_->backend();
        // A module that would not open is tried again by the next read.
        if (!backend) use_.reset();
    }
    if (!backend) {
        *failure = module_.failure();
        return nullptr;
    }
    // Made outside the lock, so other workers are not held up. `use_` cannot be taken away
    // meanwhile, because `running_` counts this read and `releaseIdle` then returns early.
    return backend->makeRecognizer(config_);
}

void OcrService::giveBack(std::unique_ptr<IOcrRecognizer> recognizer) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(recognizer));
}

void OcrService::releaseIdle() {
    std::vector<std::unique_ptr<IOcrRecognizer>> released;
    std::unique_ptr<OcrBackendModule::Use> use;
    {
        std::lock_guard lock(mutex_);
        if (running_ > 0) return;  // the read's end starts the wait again
        released.swap(idle_);
        use = std::move(use_);
    }
    if (released.empty() && !use) return;
    qCDebug(ocrLog, "Releasing %d idle recogniser(s)", int(released.size()));
    // Their language data takes a moment to free: off this thread, on the
    // worker that used them, which then ends (it waits no longer for work).
    // The module goes after them, unless a newer read holds it again.
    QPointer<OcrService> self(this);
    auto held = std::make_shared<std::vector<std::unique_ptr<IOcrRecognizer>>>(std::move(released));
    auto heldUse = std::make_shared<std::unique_ptr<OcrBackendModule::Use>>(std::move(use));
    OcrBackendModule* module = &module_;
    pool_.setExpiryTimeout(0);
    pool_.start([self, held, heldUse, module] {
        // The order is fixed: recognisers, then the hold, then the close, which does nothing while
        // a `Use` remains.
        held->clear();
        heldUse->reset();
        module->close();
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self && self->afterRelease_) self->afterRelease_();
            },
            Qt::QueuedConnection);
    });
}

OcrOutcome<OcrResult> OcrService::asAnswer(OcrOutcome<OcrResult> outcome) {
    if (outcome && outcome.value().text.isEmpty() && outcome.value().barcodes.isEmpty())
        return OcrError::noText();
    return outcome;
}

// Text wins and the barcodes are then dropped; without text, codes `A` and `B` become two lines.
OcrOutcome<QString> OcrService::textOf(const OcrOutcome<OcrResult>& outcome) {
    if (!outcome) return outcome.error();
    if (!outcome.value().text.isEmpty()) return outcome.value().text;
    if (!outcome.value().barcodes.isEmpty()) return outcome.value().barcodes.join(QLatin1Char('\n'));
    return OcrError::noText();
}

void OcrService::recognizeTextAndBarcodes(const QImage& image, QObject* receiver, ResultDone done) {
    QPointer<QObject> guard(receiver);
    QPointer<OcrService> self(this);
    {
        std::lock_guard lock(mutex_);
        // Counted before the task is queued, so a release that fires while the read waits for a
        // thread sees it.
        ++running_;
    }
    if (releaseTask_) releaseTask_->cancel();
    // Warm recognisers keep their thread.
    pool_.setExpiryTimeout(-1);
    pool_.start([this, self, guard, image, done = std::move(done)]() mutable {
        QElapsedTimer timer;
        timer.start();
        QString failure;
        std::unique_ptr<IOcrRecognizer> recognizer = takeRecognizer(&failure);
        OcrOutcome<OcrResult> outcome = OcrError::engineUnavailable(failure);
        if (recognizer) {
            // The engine's working memory stays in the heap from one read to
            // the next; it goes back when the recognisers are released.
            const MemoryReturn::HeapKept kept;
            std::optional<OcrResult> read = recognizer->recognize(image);
            outcome = read ? asAnswer(std::move(*read)) : OcrOutcome<OcrResult>(OcrError::engineUnavailable(
                                                              recognizer->loadFailure()));
            // Returned before the count drops: the other way round, `releaseIdle` could give up
            // the module while this recogniser is still alive.
            giveBack(std::move(recognizer));
        }
        qCDebug(ocrLog, "Recognised a %dx%d image in %lld ms", image.width(), image.height(),
                static_cast<long long>(timer.elapsed()));
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, guard, done = std::move(done), outcome = std::move(outcome)]() mutable {
                // The wait starts anew after each read. If a read ends at 0 s and another runs
                // from 20 s to 21 s, the release comes at 51 s, since the second cancelled the
                // first wait.
                if (self && self->releaseTask_)
                    self->releaseTask_->start(kIdleSeconds, [raw = self.data()] { raw->releaseIdle(); });
                // A receiver that is gone, or was null, gets no answer.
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
