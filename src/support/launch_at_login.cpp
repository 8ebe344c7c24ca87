/*
 * Switches the login item on or off, and asks it to act only where its status calls for a change.
 */
#include "support/launch_at_login.h"

#include "platform/login_item.h"

namespace tolva {

QString launchAtLoginNeedsInstallMessage() {
    return QStringLiteral(
        "Launch at login needs an installed copy of Tarnwick, and this one runs from its build folder. "
        "Install it with ./scripts/run.sh or scripts/install.sh from the source folder (it goes into ~/.local), "
        "or from your distribution's package, then start the installed copy.");
}

std::optional<QString> LaunchAtLogin::setEnabled(bool enabled) {
    // Comes before either direction, so a copy that is not installed cannot switch the item off
    // either. An unset function counts as not installed.
    if (!isInstalled_ || !isInstalled_()) return launchAtLoginNeedsInstallMessage();
    const ILoginItem::Status status = item_.status();
    if (enabled) {
        if (status == ILoginItem::Status::enabled) return std::nullopt;
        return item_.registerItem();
    }
    // Any status but enabled leaves nothing to remove here, while switching on registers from
    // every such status.
    if (status != ILoginItem::Status::enabled) return std::nullopt;
    return item_.unregisterItem();
}

}  // namespace tolva
