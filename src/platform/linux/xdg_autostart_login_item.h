#pragma once

#include "platform/login_item.h"

namespace tolva {

// The login item as an XDG autostart entry: a desktop entry file in
// $XDG_CONFIG_HOME/autostart that the session starts at login. The session's
// own settings may switch an entry off (Hidden=true, or
// X-GNOME-Autostart-enabled=false); such an entry waits for the user, like an
// item that needs approval, and is written again when switched on.
class XdgAutostartLoginItem final : public ILoginItem {
public:
    // $XDG_CONFIG_HOME/autostart/tarnwick.desktop (~/.config when unset).
    static QString standardPath();

    XdgAutostartLoginItem(QString executablePath, QString entryPath = standardPath());

    Status status() override;
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;

    QString entryPath() const { return entryPath_; }
    QByteArray entryContents() const;

private:
    QString executablePath_;
    QString entryPath_;
};

}  // namespace tolva
