#pragma once

#include <array>

#include <QColor>
#include <QString>

namespace tolva {

// The eleven sections of the settings window, in sidebar order. The raw value
// is the case name.
enum class SettingsSection {
    general,
    capture,
    pins,
    draw,
    video,
    sound,
    widgets,
    translate,
    windows,
    shortcuts,
    about
};

const std::array<SettingsSection, 11>& allSettingsSections();
QString settingsSectionRawValue(SettingsSection section);
QString settingsSectionTitle(SettingsSection section);
QString settingsSectionSubtitle(SettingsSection section);
// The symbol name of the sidebar row.
QString settingsSectionIcon(SettingsSection section);
// The accent of the header, the background tint and the pane's controls.
QColor settingsSectionColor(SettingsSection section);

}  // namespace tolva
