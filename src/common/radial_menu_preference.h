#pragma once

#include <QString>
#include <QVariant>

namespace tolva {

class IDefaultsStore;

// The user's switch for the action wheel, a user default beside the settings
// record. Read afresh at each check; the settings window writes it.
namespace RadialMenuPreference {

inline const QString key = QStringLiteral("Tarnwick.radialMenu.enabled");

// Off only for a stored false Boolean. The INI file keeps a Boolean as the
// text "true" or "false", so those two texts count as Booleans; absent, any
// other text or any other type means on.
bool isEnabled(const QVariant& stored);
bool isEnabled(const IDefaultsStore& defaults);

}  // namespace RadialMenuPreference

}  // namespace tolva
