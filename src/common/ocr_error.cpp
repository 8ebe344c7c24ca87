/*
 * Turns the error's kind into the sentence the user reads, and gives out the stored cause only
 * when an engine failure has recorded one.
 */
#include "common/ocr_error.h"

namespace tolva {

QString OcrError::message() const {
    switch (kind_) {
        case Kind::noText:
            return QStringLiteral("No text or barcode was found in this selection.");
        case Kind::engineUnavailable:
            return QStringLiteral("Text recognition is not available.");
    }
    return {};
}

std::optional<QString> OcrError::failureReason() const {
    if (kind_ == Kind::noText || cause_.isEmpty()) return std::nullopt;
    return cause_;
}

}  // namespace tolva
