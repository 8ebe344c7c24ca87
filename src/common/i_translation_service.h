#pragma once

#include <functional>
#include <variant>

#include <QString>

#include "common/translation_error.h"
#include "core/translation_result.h"

class QObject;

namespace tolva {

// The client of the translation endpoint, as the features that translate
// screen text use it. It asks for no consent: callers send text only once the
// user has allowed it. Every call answers exactly once, later, on the GUI
// thread; the answer is dropped when `receiver` is destroyed first.
class ITranslationService {
public:
    using Outcome = std::variant<TranslationResult, TranslationError>;
    using Done = std::function<void(Outcome)>;

    virtual ~ITranslationService() = default;

    // `source` may be "auto"; the codes are sent unchanged.
    virtual void translate(const QString& text, const QString& source, const QString& target,
                           QObject* receiver, Done done) = 0;
};

}  // namespace tolva
