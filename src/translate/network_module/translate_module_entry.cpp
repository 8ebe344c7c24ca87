// The entry point of the translation module (tarnwick-translate.so).
#include <type_traits>

#include <QtGlobal>

#include "translate/module_translation_service.h"
#include "translate/network/translation_service.h"

// `scheduler` must not be null and must outlive the result, which keeps a reference to it. The
// endpoint is copied.
extern "C" Q_DECL_EXPORT tolva::ITranslationService* tolva_create_translation_service(
    tolva::IScheduler* scheduler, const QUrl* endpoint) {
    return new tolva::TranslationService(*scheduler,
                                         endpoint ? *endpoint : tolva::TranslationService::defaultEndpoint());
}

// The program casts the looked-up symbol to this type unchecked, so a changed signature has to
// fail here, at compile time.
static_assert(std::is_same_v<decltype(&tolva_create_translation_service), TolvaCreateTranslationService>);
