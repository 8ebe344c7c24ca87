/*
 * Builds the user's sentence for a translation failure from its kind; only the network message
 * ends with the stored detail, the other texts are fixed.
 */
#include "common/translation_error.h"

namespace tolva {

QString TranslationError::message() const {
    switch (kind_) {
        case Kind::network:
            return QStringLiteral("Google Translate could not be reached. ") + detail_;
        case Kind::textTooLong:
            return QStringLiteral("The text is too long to translate at once.");
        case Kind::invalidResponse:
            return QStringLiteral("Google Translate returned an unexpected response.");
    }
    return {};
}

}  // namespace tolva
