/*
 * Builds a single card whose switch is tied to capture.playShutterSound by a SettingsBinder, using
 * one lambda to read the value and one to write it.
 */
#include "ui/sound_pane.h"

#include <QVBoxLayout>

#include "support/tolva_theme.h"
#include "ui/pane_rows.h"
#include "ui/settings_binder.h"
#include "ui/settings_card.h"
#include "ui/settings_pane_column.h"
#include "ui/toggle_switch.h"

namespace tolva {

SoundPane::SoundPane(SettingsStore& settings, QWidget* parent) : QWidget(parent) {
    // A child of the pane, so it outlives this constructor and is destroyed with the pane.
    auto* binder = new SettingsBinder(settings, this);
    auto* column = new SettingsPaneColumn(this);
    PaneRows::fill(this, column);
    // The key and both lambdas must name the same setting.
    ToggleSwitch* shutter = binder->toggle(
        QStringLiteral("capture.playShutterSound"), QStringLiteral("Play a sound when you take a snip"),
        [](const AppSettings& s) { return s.capture.playShutterSound; },
        [](AppSettings& s, bool on) { s.capture.playShutterSound = on; });
    column->addCard(new SettingsCard(
        QStringLiteral("Capture sounds"), QStringLiteral("speaker.wave.2.fill"), TolvaTheme::sound(),
        QStringLiteral(
            "A short system tick plays when a snip is saved. Screen-drawing screenshots do not use it."),
        PaneRows::labelled(QStringLiteral("Play a sound when you take a snip"), shutter)));
}

}  // namespace tolva
