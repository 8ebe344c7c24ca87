/*
 * Turns the kind of a settings failure into an English sentence, quoting the stored place for the
 * two kinds that concern a single value.
 */
#include "core/settings_coding_error.h"

namespace tolva {

QString SettingsCodingError::message() const {
    const QString place = QString::fromStdString(where);
    switch (kind) {
        case Kind::notJson:
            return QStringLiteral("The stored settings are not a readable JSON document.");
        case Kind::notAnObject:
            return QStringLiteral("The stored settings are not a JSON object.");
        case Kind::unreadableValue:
            return QStringLiteral("The stored settings hold a value under \"%1\" that cannot be read.").arg(place);
        case Kind::nonFiniteNumber:
            return QStringLiteral("The number at \"%1\" is not finite.").arg(place);
    }
    // Reached only if kind holds a number outside the enumeration; the result is then a null
    // string.
    return {};
}

}  // namespace tolva
