#pragma once

#include <memory>

#include <QString>
#include <QStringList>
#include <QUrl>

#include "common/i_translation_service.h"

namespace tolva {

class IScheduler;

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
class ModuleTranslationService final : public ITranslationService {
public:
    static constexpr const char* kFileName = "tarnwick-translate.so";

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

private:
    // The module's service, opening the module on the first call; null when
    // no module loads.
    ITranslationService* service();

    IScheduler& scheduler_;
    QStringList modulePaths_;
    QUrl endpoint_;
    bool tried_ = false;
    std::unique_ptr<ITranslationService> service_;
};

}  // namespace tolva

// The one symbol the translation module exports: a new service that talks to
// `endpoint` (null for the real endpoint) with its timeouts on `scheduler`.
// The caller owns the result; the module stays loaded for the rest of the run.
extern "C" {
using TolvaCreateTranslationService = tolva::ITranslationService* (*)(tolva::IScheduler* scheduler,
                                                                      const QUrl* endpoint);
}
#define TOLVA_TRANSLATION_SERVICE_ENTRY "tolva_create_translation_service"
