/*
 * Maps each settings section to its texts, icon name and colour through one table. The accessors
 * all go through row(), which uses the section's numeric value as the index, and
 * allSettingsSections() lists the same sections in the table's order. Adding or moving a section
 * therefore means keeping the enum, the table and that list in step.
 */
#include "ui/settings_section.h"

#include "support/tolva_theme.h"

namespace tolva {
namespace {

struct Row {
    const char* raw;
    const char* title;
    const char* subtitle;
    const char* icon;
    // A function, not a colour, so the theme is asked at each lookup and the static table holds no
    // colour of its own.
    QColor (*color)();
};

const Row& row(SettingsSection section) {
    static const Row rows[] = {
        {"general", "General", "Startup, updates, and permissions.", "gearshape.fill", &TolvaTheme::app},
        {"capture", "Capture", "Snips, live pins, presets, and text preview.", "camera.viewfinder",
         &TolvaTheme::capture},
        {"pins", "Pins", "How new pins behave and how annotations are handled.", "pin.fill",
         &TolvaTheme::pins},
        {"draw", "Draw", "Drawing, color tools, and screenshots.", "pencil.tip.crop.circle.fill",
         &TolvaTheme::draw},
        {"video", "Video", "Floating player appearance and history.", "play.rectangle.fill",
         &TolvaTheme::video},
        {"sound", "Sound", "Video audio and capture sounds.", "speaker.wave.2.fill", &TolvaTheme::sound},
        {"widgets", "Widgets", "Notes, calendar, and their opacity.", "square.grid.2x2.fill",
         &TolvaTheme::notes},
        {"translate", "Translate", "Languages and Google Translate access.", "character.bubble.fill",
         &TolvaTheme::translate},
        {"windows", "Windows", "Window gaps and the nine placement zones.", "macwindow",
         &TolvaTheme::windows},
        {"shortcuts", "Shortcuts", "Rebind every global action and the radial menu.", "keyboard.fill",
         &TolvaTheme::app},
        {"about", "About", "Version, links, and privacy.", "info.circle.fill", &TolvaTheme::app},
    };
    // There is no range check: the enum's values must run from 0 to 10 in the order of the rows,
    // so pins, the third row, has to be 2.
    return rows[static_cast<int>(section)];
}

}  // namespace

const std::array<SettingsSection, 11>& allSettingsSections() {
    using S = SettingsSection;
    // The size is fixed at 11: a twelfth entry does not compile until it is raised, but a missing
    // one would be filled in with the value 0 without an error.
    static const std::array<SettingsSection, 11> all = {S::general, S::capture,   S::pins,    S::draw,
                                                        S::video,   S::sound,     S::widgets, S::translate,
                                                        S::windows, S::shortcuts, S::about};
    return all;
}

QString settingsSectionRawValue(SettingsSection s) { return QString::fromLatin1(row(s).raw); }
QString settingsSectionTitle(SettingsSection s) { return QString::fromLatin1(row(s).title); }
QString settingsSectionSubtitle(SettingsSection s) { return QString::fromLatin1(row(s).subtitle); }
QString settingsSectionIcon(SettingsSection s) { return QString::fromLatin1(row(s).icon); }
QColor settingsSectionColor(SettingsSection s) { return row(s).color(); }

}  // namespace tolva
