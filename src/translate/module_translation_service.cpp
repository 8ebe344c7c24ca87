#include "translate/module_translation_service.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>

#include "platform/linux/install_location.h"
#include "platform/linux/memory_return.h"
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
    : scheduler_(scheduler), endpoint_(std::move(endpoint)), module_(std::move(modulePaths)), closeTask_(scheduler) {}

ModuleTranslationService::~ModuleTranslationService() {
    closeTask_.cancel();
    // The service's own objects go before its code could; the stand-ins of
    // requests still open go without telling.
    service_.reset();
    // A copy, because each deletion takes the object out of the parent's own list.
    const QObjectList standIns = requests_.children();
    // Cuts the link to requestEnded(), which would otherwise start the close timer again during
    // destruction.
    for (QObject* standIn : standIns) standIn->disconnect();
    qDeleteAll(standIns);
}

ITranslationService* ModuleTranslationService::service() {
    if (service_) return service_.get();
    QElapsedTimer timer;
    timer.start();
    QStringList problems;
    if (auto create = reinterpret_cast<TolvaCreateTranslationService>(
            module_.open(TOLVA_TRANSLATION_SERVICE_ENTRY, &problems))) {
        service_.reset(create(&scheduler_, endpoint_.isEmpty() ? nullptr : &endpoint_));
        qCDebug(Log::app, "Opened the translation module in %lld ms", static_cast<long long>(timer.elapsed()));
        return service_.get();
    }
    // Only the message is held back after the first failure; each later call still tries to open
    // the module again.
    if (failureTold_) return nullptr;
    failureTold_ = true;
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
    closeTask_.cancel();
    if (ITranslationService* module = service()) {
        // The module answers a stand-in of the receiver that goes with it,
        // so that the end of every request is known here, answered or not.
        auto* standIn = new QObject(&requests_);
        // Deleting at once, not later, makes the module's service see its receiver go at the same
        // moment as the real one does.
        QObject::connect(receiver, &QObject::destroyed, standIn, [standIn] { delete standIn; });
        ++pending_;
        // Connected before the request is handed over, so that its end is counted however early it
        // comes.
        QObject::connect(standIn, &QObject::destroyed, &requests_, [this] { requestEnded(); });
        module->translate(text, source, target, standIn,
                          [standIn, receiver = QPointer<QObject>(receiver), done = std::move(done)](Outcome outcome) {
                              if (receiver) done(std::move(outcome));
                              standIn->deleteLater();
                          });
        return;
    }
    // Posted to the receiver, so the answer is dropped when it goes first.
    QMetaObject::invokeMethod(
        receiver, [done = std::move(done)] { done(TranslationError::network(unavailableDetail())); },
        Qt::QueuedConnection);
}

void ModuleTranslationService::requestEnded() {
    // With two requests open, the first to end takes the count from 2 to 1 and returns; the second
    // reaches 0 and starts the 30-second wait.
    if (--pending_ > 0) return;
    closeTask_.start(kIdleSeconds, [this] { close(); });
}

void ModuleTranslationService::close() {
    if (pending_ > 0 || !service_) return;
    // The service's code lies in the module, so it must be deleted while the module is still
    // loaded.
    service_.reset();
    module_.close();
    // What its network stack kept goes back to the system.
    MemoryReturn::trimHeap();
    qCDebug(Log::app, "Closed the translation module");
}

}  // namespace tolva
