#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "core/placement_slot.h"
#include "ui/settings_section.h"
#include "ui/settings_window_services.h"

namespace tolva {

class ISettingsWindowController;
class SettingsPaneChrome;
class SettingsSidebar;
class ShortcutRecordingCoordinator;

// The settings window's content: the sidebar, a divider and the selected
// section's pane inside its chrome. Starts at General; the selection lives
// as long as the view.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    // `shell` (may be null) supplies the preset callbacks and the updater.
    SettingsView(SettingsWindowServices services, ShortcutRecordingCoordinator& coordinator,
                 const ISettingsWindowController* shell = nullptr, QWidget* parent = nullptr);

    SettingsSection selection() const;
    void select(SettingsSection section);

    // What the user sees of the view (the section, the card chosen in the
    // Windows pane, how far the pane is scrolled), for a view built again
    // later to show the same.
    struct Kept {
        SettingsSection section = SettingsSection::general;
        std::optional<PlacementSlot> windowsCard;
        int scroll = 0;
    };
    Kept kept() const;
    // Shows what `kept` holds; the scroll is applied once the pane's layout
    // gives it room (the window may not be shown yet).
    void restore(const Kept& kept);
    SettingsSidebar& sidebar() const { return *sidebar_; }
    SettingsPaneChrome& chrome() const { return *chrome_; }

    // The pane of a section (a new widget; the caller owns it).
    QWidget* detailContent(SettingsSection section);

private:
    SettingsWindowServices services_;
    ShortcutRecordingCoordinator& coordinator_;
    const ISettingsWindowController* shell_;
    SettingsSidebar* sidebar_;
    SettingsPaneChrome* chrome_;
};

}  // namespace tolva
