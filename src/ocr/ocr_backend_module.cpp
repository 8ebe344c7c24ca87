/*
 * Opens the text recognition module on first use and shares its one backend among the uses. Each
 * Use object takes the backend when built and gives up its claim when destroyed; the count this
 * keeps stops close() from unloading code that is still in use. One mutex guards the count, the
 * backend pointers and the failure text.
 */
#include "ocr/ocr_backend_module.h"

#include <QElapsedTimer>

#include "ocr/ocr_backend.h"
#include "ocr/ocr_log.h"
#include "platform/linux/install_location.h"
#include "platform/linux/program_module.h"

namespace tolva {

QStringList OcrBackendModule::candidatePaths() { return InstallLocation::helperPaths(QString::fromLatin1(kFileName)); }

OcrBackendModule& OcrBackendModule::program() {
    static OcrBackendModule module(candidatePaths());
    return module;
}

// A provided backend is answered ahead of the module's own, and null goes back to the module. The
// pointer is only stored; nothing here deletes it.
void OcrBackendModule::provide(IOcrBackend* backend) {
    OcrBackendModule& m = program();
    std::lock_guard lock(m.mutex_);
    m.provided_ = backend;
}

OcrBackendModule::OcrBackendModule(QStringList paths) : module_(std::make_unique<ProgramModule>(std::move(paths))) {}

OcrBackendModule::~OcrBackendModule() = default;

OcrBackendModule::Use::Use(OcrBackendModule& module) : module_(module), backend_(module.acquire()) {}

OcrBackendModule::Use::~Use() { module_.release(); }

QString OcrBackendModule::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

bool OcrBackendModule::isOpen() const {
    std::lock_guard lock(mutex_);
    return backend_ != nullptr;
}

int OcrBackendModule::timesOpened() const {
    std::lock_guard lock(mutex_);
    return module_->timesOpened();
}

IOcrBackend* OcrBackendModule::acquire() {
    std::lock_guard lock(mutex_);
    // Counted before any return, a failed open included, since ~Use() releases either way.
    ++uses_;
    if (provided_) return provided_;
    if (backend_) return backend_;
    QElapsedTimer timer;
    timer.start();
    QStringList problems;
    if (auto entry = reinterpret_cast<TolvaOcrBackendEntry>(module_->open(TOLVA_OCR_BACKEND_ENTRY, &problems))) {
        backend_ = entry();
        failure_.clear();
        qCDebug(ocrLog, "Opened the text recognition module in %lld ms", static_cast<long long>(timer.elapsed()));
        return backend_;
    }
    const QString failure =
        problems.isEmpty()
            ? QStringLiteral("The text recognition module (%1) is not installed.").arg(QString::fromLatin1(kFileName))
            : QStringLiteral("The text recognition module could not be opened: %1")
                  .arg(problems.join(QStringLiteral("; ")));
    // Told once; every later use answers with the same reason.
    if (failure != failure_) qCWarning(ocrLog, "%s", qUtf8Printable(failure));
    failure_ = failure;
    return nullptr;
}

void OcrBackendModule::release() {
    std::lock_guard lock(mutex_);
    --uses_;
}

bool OcrBackendModule::close() {
    std::lock_guard lock(mutex_);
    // Nothing is closed while in use or overridden; the result then says whether the module was
    // not open anyway.
    if (provided_ || uses_ > 0) return !backend_;
    if (!backend_) return true;
    // The backend lives inside the module, so its pointer goes before the unload; the next use
    // opens it again.
    backend_ = nullptr;
    module_->close();
    qCDebug(ocrLog, "Closed the text recognition module");
    return true;
}

}  // namespace tolva
