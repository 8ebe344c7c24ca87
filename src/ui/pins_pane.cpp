/*
 * Builds the form for the defaults of new pins: an opacity slider and a set of switches, all bound
 * to the settings store through one binder. The pane holds no values itself; each control gets
 * small functions that read and write its own field of the settings. Binder and form are children
 * of the pane and go with it.
 */
#include "ui/pins_pane.h"

#include <cmath>

#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "ui/pane_rows.h"
#include "ui/settings_binder.h"
#include "ui/settings_form.h"
#include "ui/toggle_switch.h"

namespace tolva {

PinsPane::PinsPane(SettingsStore& settings, QWidget* parent) : QWidget(parent) {
    auto* binder = new SettingsBinder(settings, this);
    auto* form = new SettingsForm(this);
    PaneRows::fill(this, form);

    // The slider runs from 40 to 100 percent while the setting is read as a fraction: a stored
    // 0.85 gives 85. The setter stores the value it is handed unchanged. opacityText_ is assigned
    // nowhere else in the pane, so it relies on the pointer passed last.
    form->addRow(
        form->addSection(
            nullptr, QStringLiteral(
                         "New pins start at this opacity; you can still change each pin while it is open.")),
        binder->percentSlider(
            QStringLiteral("float.defaultOpacity"), QStringLiteral("Default opacity"),
            QStringLiteral("Default pin opacity"), 40, 100,
            [](const AppSettings& s) { return s.floating.defaultOpacity; },
            [](AppSettings& s, double v) { s.floating.defaultOpacity = v; },
            [](const AppSettings& s) { return PaneRows::percent(s.floating.defaultOpacity); },
            &opacityText_));

    struct Switch {
        const char* name;
        const char* title;
        const char* footer;
        // A pointer to member lets one loop serve every switch; a further switch needs just
        // another table entry.
        bool FloatPreferences::*field;
    };
    static const Switch switches[] = {
        {"float.clickThroughByDefault", "Click-through by default",
         "Let clicks pass through new pins to the window underneath.",
         &FloatPreferences::clickThroughByDefault},
        {"float.confirmBeforeDiscardingAnnotations", "Confirm before discarding annotations",
         "Ask before closing a pin that has annotations you have not saved.",
         &FloatPreferences::confirmBeforeDiscardingAnnotations},
        {"float.placeInTopRight", "Open new pins in the top-right corner",
         "New snips, live pins, and clipboard pins appear at the top-right of the display. Turn this off to "
         "center "
         "each pin on its selection.",
         &FloatPreferences::placeInTopRight},
        {"float.openAtActualSize", "Open at actual size",
         "Open pins at 1:1 unless the selection is larger than the screen.",
         &FloatPreferences::openAtActualSize},
    };
    for (const Switch& sw : switches) {
        // Captured by value below, so the functions do not depend on the loop once it has ended.
        const auto field = sw.field;
        ToggleSwitch* t = binder->toggle(
            QString::fromLatin1(sw.name), QString::fromUtf8(sw.title),
            [field](const AppSettings& s) { return s.floating.*field; },
            [field](AppSettings& s, bool on) { s.floating.*field = on; });
        // Each switch gets a section of its own, so its footer explains that switch alone.
        form->addRow(form->addSection(nullptr, QString::fromUtf8(sw.footer)),
                     PaneRows::labelled(QString::fromUtf8(sw.title), t));
    }
}

}  // namespace tolva
