#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QString>

#include "common/launcher_action.h"
#include "palette/command_palette_item.h"

namespace tolva {

// What the palette shows and how it reports the user's choice. The
// controller writes the three values; the view listens to `changed` and
// calls the two callbacks.
class CommandPaletteModel final : public QObject {
    Q_OBJECT
public:
    // The shortcut texts start with the defaults of the two actions.
    CommandPaletteModel();

    const std::vector<CommandPaletteItem>& items() const { return items_; }
    const QString& launcherShortcut() const { return launcherShortcut_; }
    const QString& placementShortcut() const { return placementShortcut_; }

    // Each announces `changed` once, also when nothing differs.
    void setItems(std::vector<CommandPaletteItem> items);
    void setLauncherShortcut(const QString& text);
    void setPlacementShortcut(const QString& text);

    std::function<void(const LauncherAction&)> onAction;
    std::function<void()> onClose;

signals:
    void changed();

private:
    std::vector<CommandPaletteItem> items_;
    QString launcherShortcut_;
    QString placementShortcut_;
};

}  // namespace tolva
