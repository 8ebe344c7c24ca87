#pragma once

#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "common/i_translation_service.h"
#include "platform/linux/program_module.h"
#include "platform/scheduler.h"

namespace tolva {

// The program's translation client: the service of the translation module
// (tarnwick-translate.so), opened on the first `translate()`. The module
// alone links Qt Network and the Kerberos and proxy libraries it brings, so a
// run that never translates maps none of them, and making this object does
// nothing but keep its arguments. The module is looked for only at the given
// paths (by default beside the program and in the program's own
// lib/tarnwick folder), never on a path from the environment.
//
// When no module loads, every call is answered, later and on the GUI thread
// as the module's service answers, with a network error saying translation
// is not available; the cause is logged once.
//
// Once every request is answered (or its receiver gone) and `kIdleSeconds`
// pass without a new one, the module's service is deleted and the module
// closed; the next `translate()` opens it again.
class ModuleTranslationService final : public ITranslationService {
public:
    static constexpr const char* kFileName = "tarnwick-translate.so";
    // A translator in use sends a request at every pause in the typing.
    static constexpr double kIdleSeconds = 30;

    // The places the running program looks, in order.
    static QStringList candidatePaths();
    // The network error's detail when no module loads.
    static QString unavailableDetail();

    // `modulePaths`: tried in order, the first that loads is used.
    // `endpoint`: empty for the real endpoint, which the module knows; tests
    // hand a server of their own on the loopback interface.
    explicit ModuleTranslationService(IScheduler& scheduler, QStringList modulePaths = candidatePaths(),
                                      QUrl endpoint = QUrl());
    ~ModuleTranslationService() override;

    void translate(const QString& text, const QString& source, const QString& target, QObject* receiver,
                   Done done) override;

    // Whether the module is open now, and how often it was opened (tests).
    bool isOpen() const { return module_.isOpen(); }
    int timesOpened() const { return module_.timesOpened(); }

private:
    // The module's service, opening the module on the first call; null when
    // no module loads.
    ITranslationService* service();
    void requestEnded();
    void close();

    IScheduler& scheduler_;
    QUrl endpoint_;
    ProgramModule module_;
    bool failureTold_ = false;
    std::unique_ptr<ITranslationService> service_;
    // Requests handed to the module and not yet answered or dropped; each
    // has a stand-in receiver here.
    int pending_ = 0;
    QObject requests_;
    ScheduledTask closeTask_;
};

}  // namespace tolva

// The one symbol the translation module exports: a new service that talks to
// `endpoint` (null for the real endpoint) with its timeouts on `scheduler`.
// The caller owns the result; the module stays loaded while it lives.
extern "C" {
using TolvaCreateTranslationService = tolva::ITranslationService* (*)(tolva::IScheduler* scheduler,
                                                                      const QUrl* endpoint);
}
#define TOLVA_TRANSLATION_SERVICE_ENTRY "tolva_create_translation_service"
