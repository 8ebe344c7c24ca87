#include "support/launch_at_login.h"

#include "platform/login_item.h"

namespace tolva {

std::optional<QString> LaunchAtLogin::setEnabled(bool enabled) {
    if (!isInstalled_ || !isInstalled_()) return QStringLiteral("Launch at login requires the bundled app.");
    const ILoginItem::Status status = item_.status();
    if (enabled) {
        if (status == ILoginItem::Status::enabled) return std::nullopt;
        return item_.registerItem();
    }
    if (status != ILoginItem::Status::enabled) return std::nullopt;
    return item_.unregisterItem();
}

}  // namespace tolva
