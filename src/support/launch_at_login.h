#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace tolva {

class ILoginItem;

// What a copy that is not installed says when asked to start at login.
QString launchAtLoginNeedsInstallMessage();

// Switches starting the program at login on or off.
class LaunchAtLogin {
public:
    // `isInstalled`: only an installed copy registers itself; a copy run
    // from a build folder would leave an entry pointing there.
    LaunchAtLogin(ILoginItem& item, std::function<bool()> isInstalled)
        : item_(item), isInstalled_(std::move(isInstalled)) {}

    // None when done or when nothing had to change; otherwise a message for
    // the user, and nothing changed.
    std::optional<QString> setEnabled(bool enabled);

private:
    ILoginItem& item_;
    std::function<bool()> isInstalled_;
};

}  // namespace tolva
