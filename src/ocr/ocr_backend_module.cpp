#include "ocr/ocr_backend_module.h"

#include <mutex>

#include <QElapsedTimer>

#include "ocr/ocr_backend.h"
#include "ocr/ocr_log.h"
#include "platform/linux/install_location.h"

namespace tolva {

namespace {

struct State {
    std::mutex mutex;
    bool tried = false;
    IOcrBackend* backend = nullptr;
    QString failure;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

QStringList OcrBackendModule::candidatePaths() { return InstallLocation::helperPaths(QString::fromLatin1(kFileName)); }

void OcrBackendModule::provide(IOcrBackend* backend) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.tried = true;
    s.backend = backend;
}

QString OcrBackendModule::failure() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.failure;
}

IOcrBackend* OcrBackendModule::backend() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.tried) return s.backend;
    s.tried = true;
    QElapsedTimer timer;
    timer.start();
    QStringList problems;
    // Stays loaded for the rest of the run: the recognisers' code and
    // Tesseract's own threads live there.
    if (auto entry = reinterpret_cast<TolvaOcrBackendEntry>(
            InstallLocation::openModule(candidatePaths(), TOLVA_OCR_BACKEND_ENTRY, &problems))) {
        s.backend = entry();
        qCDebug(ocrLog, "Opened the text recognition module in %lld ms", static_cast<long long>(timer.elapsed()));
        return s.backend;
    }
    s.failure = problems.isEmpty()
                    ? QStringLiteral("The text recognition module (%1) is not installed.")
                          .arg(QString::fromLatin1(kFileName))
                    : QStringLiteral("The text recognition module could not be opened: %1")
                          .arg(problems.join(QStringLiteral("; ")));
    qCWarning(ocrLog, "%s", qUtf8Printable(s.failure));
    return nullptr;
}

}  // namespace tolva
