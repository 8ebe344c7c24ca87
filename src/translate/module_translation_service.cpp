#include "translate/module_translation_service.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include "platform/linux/install_location.h"
#include "support/log.h"

namespace tolva {

QStringList ModuleTranslationService::candidatePaths() {
    return InstallLocation::helperPaths(QString::fromLatin1(kFileName));
}

QString ModuleTranslationService::unavailableDetail() {
    return QStringLiteral("Translation is not available in this installation.");
}

ModuleTranslationService::ModuleTranslationService(IScheduler& scheduler, QStringList modulePaths,
                                                   QUrl endpoint)
    : scheduler_(scheduler), modulePaths_(std::move(modulePaths)), endpoint_(std::move(endpoint)) {}

ModuleTranslationService::~ModuleTranslationService() = default;

ITranslationService* ModuleTranslationService::service() {
    if (tried_) return service_.get();
    tried_ = true;
    QElapsedTimer timer;
    timer.start();
    QStringList problems;
    // Stays loaded for the rest of the run: the service's code, and the
    // answers it has queued, live there.
    if (auto create = reinterpret_cast<TolvaCreateTranslationService>(
            InstallLocation::openModule(modulePaths_, TOLVA_TRANSLATION_SERVICE_ENTRY, &problems))) {
        service_.reset(create(&scheduler_, endpoint_.isEmpty() ? nullptr : &endpoint_));
        qCDebug(Log::app, "Opened the translation module in %lld ms", static_cast<long long>(timer.elapsed()));
        return service_.get();
    }
    const QString failure = problems.isEmpty()
                                ? QStringLiteral("The translation module (%1) is not installed.")
                                      .arg(QString::fromLatin1(kFileName))
                                : QStringLiteral("The translation module could not be opened: %1")
                                      .arg(problems.join(QStringLiteral("; ")));
    qCWarning(Log::app, "%s", qUtf8Printable(failure));
    return nullptr;
}

void ModuleTranslationService::translate(const QString& text, const QString& source, const QString& target,
                                         QObject* receiver, Done done) {
    if (!receiver || !done) return;
    if (ITranslationService* module = service()) {
        module->translate(text, source, target, receiver, std::move(done));
        return;
    }
    // Posted to the receiver, so the answer is dropped when it goes first.
    QMetaObject::invokeMethod(
        receiver, [done = std::move(done)] { done(TranslationError::network(unavailableDetail())); },
        Qt::QueuedConnection);
}

}  // namespace tolva
