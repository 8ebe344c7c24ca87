/*
 * Decides whether the wheel is on from one stored value, with on as the answer for whatever is not
 * recognised.
 */
#include "common/radial_menu_preference.h"

#include "platform/defaults_store.h"

namespace tolva::RadialMenuPreference {

bool isEnabled(const QVariant& stored) {
    if (!stored.isValid()) return true;
    if (stored.typeId() == QMetaType::Bool) return stored.toBool();
    // The match is exact: "False" and "0" both mean on.
    if (stored.typeId() == QMetaType::QString) return stored.toString() != QLatin1String("false");
    return true;
}

bool isEnabled(const IDefaultsStore& defaults) { return isEnabled(defaults.value(key)); }

}  // namespace tolva::RadialMenuPreference
