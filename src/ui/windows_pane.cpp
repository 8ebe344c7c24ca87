/*
 * Builds the settings pane for the gap between tiled windows and for the nine placement zones.
 * Edits go through the binder into the settings, and the binder's follow callbacks bring the
 * stored values back to the controls. The chosen slot is the one piece of state the pane keeps
 * itself: the grid marks it and the editor below shows its zone, so both are refreshed together by
 * showZones. Restoring the defaults asks first and acts in the answer's callback.
 */
#include "ui/windows_pane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "core/hotkey_action.h"
#include "support/alert.h"
#include "support/dialogs.h"
#include "ui/pane_rows.h"
#include "ui/placement_grid_editor.h"
#include "ui/placement_zone_editor.h"
#include "ui/placement_zone_edits.h"
#include "ui/settings_binder.h"
#include "ui/settings_form.h"

namespace tolva {

WindowsPane::WindowsPane(SettingsStore& settings, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), binder_(new SettingsBinder(settings, this)), dialogs_(dialogs) {
    auto* form = new SettingsForm(this);
    PaneRows::fill(this, form);

    gapText_ = PaneRows::valueLabel();
    // The percent helper takes a fraction, so the gap is divided by 100 first to come back as a
    // whole number: 12 becomes 0.12 and then 12.
    QSlider* gap = binder_->slider(
        QStringLiteral("windowGap"), QStringLiteral("Gap between tiled windows"), 0, 40,
        [](const AppSettings& s) { return PaneRows::percent(s.windowGap / 100); },
        [](AppSettings& s, int v) { s.windowGap = v; });
    // The label has the short unit for the eye, the slider's accessible description the full word
    // for a screen reader.
    binder_->follow([this, gap](const AppSettings& s) {
        const QString n = QString::number(PaneRows::percent(s.windowGap / 100));
        gapText_->setText(n + QStringLiteral(" pt"));
        gap->setAccessibleDescription(n + QStringLiteral(" points"));
    });
    form->addRow(
        form->addSection(nullptr, QStringLiteral("Space kept around each tiled window. Neighbouring windows "
                                                 "end up twice this value apart.")),
        PaneRows::valueSlider(QStringLiteral("Window margin"), gapText_, gap));

    QWidget* placement =
        form->addSection(form->textHeader(QStringLiteral("Mouse placement")), QStringLiteral(" "));
    footer_ = form->footerOf(placement);
    grid_ = new PlacementGridEditor;
    editor_ = new PlacementZoneEditor;
    auto* zones = PaneRows::column({grid_, PaneRows::divider(), editor_}, 10);
    form->addRow(placement, zones);
    connect(grid_, &PlacementGridEditor::slotChosen, this, &WindowsPane::selectSlot);
    // Shared by the grid and the editor, so an edit made in either replaces the same whole zone
    // record. The inner lambda refers to the signal's argument and must not be kept after the
    // write.
    const auto write = [this](const PlacementZone& zone) {
        binder_->write([&zone](AppSettings& s) { s.placement.setZone(zone); });
    };
    connect(grid_, &PlacementGridEditor::zoneEdited, this, write);
    connect(editor_, &PlacementZoneEditor::zoneEdited, this, write);
    // Comes after grid_, editor_ and footer_ are set, because the callback uses all three.
    binder_->follow([this](const AppSettings& s) {
        showZones();
        const auto combo = s.combo(HotkeyAction::placementMode);
        footer_->setText(
            QStringLiteral("Press and hold ") + (combo ? combo->nativeText() : QStringLiteral("Not set")) +
            QStringLiteral(". A small wheel appears centered on the pointer; move slightly toward one "
                           "of the nine regions and release. The shaded area is exactly where the "
                           "focused window will go; no click is needed. Tray-menu and command-palette "
                           "placement use the same wheel with click to apply. Disabled zones are "
                           "dimmed."));
    });

    QWidget* restoreGroup = form->addSection(nullptr);
    auto* restore = new QPushButton(QStringLiteral("Restore Default Placement"));
    restore->setObjectName(QStringLiteral("restoreDefaultPlacement"));
    restore->setAutoDefault(false);
    connect(restore, &QPushButton::clicked, this, &WindowsPane::restoreDefaultPlacement);
    auto* restoreRow = new QWidget;
    auto* restoreLayout = new QHBoxLayout(restoreRow);
    restoreLayout->setContentsMargins(0, 0, 0, 0);
    restoreLayout->addStretch(1);
    restore->setParent(restoreRow);
    restoreLayout->addWidget(restore);
    form->addRow(restoreGroup, restoreRow);
}

// Choosing a slot changes the view alone; nothing is written to the settings.
void WindowsPane::selectSlot(PlacementSlot slot) {
    selected_ = slot;
    showZones();
}

// Reads the zones from the binder each time, so the grid and the editor show the same stored
// record and the pane has no copy to keep in step.
void WindowsPane::showZones() {
    const PlacementPreferences& p = binder_->settings().placement;
    grid_->showZones(p, selected_);
    editor_->showZone(PlacementZoneEdits::zone(p, selected_));
}

void WindowsPane::restoreDefaultPlacement() {
    // Return keeps the user's zones.
    const Alert alert = Alert::destructiveQuestion(
        QStringLiteral("Restore default placement zones?"),
        QStringLiteral("All nine zones will return to their original sizes and positions."),
        QStringLiteral("Restore"));
    // The answer may arrive after the pane is gone; the pointer is then null and is tested before
    // a member is touched.
    QPointer<WindowsPane> alive(this);
    dialogs_.ask(
        alert,
        [this, alive](int response) {
            if (!alive || response != Alert::kFirstButton) return;
            // Set before the write, so a refresh caused by the write already shows the centre. The
            // slot is not a setting, so showZones is also called directly afterwards.
            selected_ = PlacementSlot::center;
            binder_->write([](AppSettings& s) { s.placement.reset(); });
            showZones();
        },
        window());
}

}  // namespace tolva
