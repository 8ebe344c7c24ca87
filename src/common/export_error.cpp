/*
 * Turns the kind of a failed export into text to show; a write failure passes on its stored reason
 * unchanged.
 */
#include "common/export_error.h"

namespace tolva {

QString ExportError::message() const {
    switch (kind_) {
    case Kind::emptyImage:
        return QStringLiteral("The pin does not contain an image that can be saved.");
    case Kind::encodingFailed:
        return QStringLiteral("The image could not be encoded as a PNG.");
    case Kind::writeFailed:
        return reason_;
    }
    return {};
}

}  // namespace tolva
