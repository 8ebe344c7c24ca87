/*
 * Builds a settings page from cards, with most of its work in the updates card. The plain switches
 * go through a SettingsBinder, whereas the automatic-updates switch talks to UpdaterPreferences
 * directly and is wired by hand in both directions. A click is passed on if it differs from the
 * stored value, and a change made elsewhere is copied back into the switch from the event loop,
 * with its signals blocked so that it does not count as a click.
 */
#include "ui/general_pane.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "support/permissions_service.h"
#include "support/tolva_theme.h"
#include "support/updater.h"
#include "support/updater_preferences.h"
#include "ui/pane_rows.h"
#include "ui/permission_row.h"
#include "ui/settings_binder.h"
#include "ui/settings_card.h"
#include "ui/settings_pane_column.h"
#include "ui/toggle_switch.h"

namespace tolva {

// The updater is captured as a bare pointer by the handlers below, so when given it must outlive
// the pane.
GeneralPane::GeneralPane(SettingsStore& settings, PermissionsService& permissions,
                         UpdaterPreferences* updater, QWidget* parent)
    : QWidget(parent), binder_(new SettingsBinder(settings, this)) {
    auto* column = new SettingsPaneColumn(this);
    PaneRows::fill(this, column);

    ToggleSwitch* login = binder_->toggle(
        QStringLiteral("launchAtLogin"), QStringLiteral("Launch at login"),
        [](const AppSettings& s) { return s.launchAtLogin; },
        [](AppSettings& s, bool on) { s.launchAtLogin = on; });
    login->setAccessibleDescription(QStringLiteral("Starts Tarnwick when you sign in."));
    column->addCard(new SettingsCard(QStringLiteral("Startup"), QStringLiteral("power"), TolvaTheme::app(),
                                     QStringLiteral("Start Tarnwick automatically when you sign in."),
                                     PaneRows::labelled(QStringLiteral("Launch at login"), login)));

    ToggleSwitch* plain = binder_->toggle(
        QStringLiteral("clipboard.stripFormattingOnCopy"),
        QStringLiteral("Remove formatting when copying text"),
        [](const AppSettings& s) { return s.clipboard.stripFormattingOnCopy; },
        [](AppSettings& s, bool on) { s.clipboard.stripFormattingOnCopy = on; });
    column->addCard(new SettingsCard(
        QStringLiteral("Clipboard"), QStringLiteral("doc.on.clipboard"), TolvaTheme::translate(),
        QStringLiteral(
            "When you press Ctrl+C in any app, Tarnwick lets the normal copy happen, then replaces rich "
            "text with plain text and shows a brief notice."),
        PaneRows::labelled(QStringLiteral("Remove formatting when copying text"), plain)));

    // automaticUpdates_ stays null both without an updater and with one that offers no automatic
    // updates, so callers of automaticUpdatesSwitch() must expect null.
    if (updater) {
        auto* check = new QPushButton(QStringLiteral("Check for Updates…"));
        check->setObjectName(QStringLiteral("checkForUpdates"));
        check->setAutoDefault(false);
        connect(check, &QPushButton::clicked, this, [updater] { updater->updater().checkForUpdates(); });
        QWidget* checkRow = PaneRows::row({check}, 0);
        // The card holds just the button row unless the switch is offered, in which case both are
        // stacked in a column that replaces this body.
        QWidget* body = checkRow;
        if (updater->updater().offersAutomaticUpdates()) {
            automaticUpdates_ = new ToggleSwitch;
            automaticUpdates_->setObjectName(QStringLiteral("automaticallyUpdates"));
            automaticUpdates_->setAccessibleName(QStringLiteral("Automatically check and install updates"));
            // Set before toggled is connected, so showing the stored value does not run the
            // handler below.
            automaticUpdates_->setChecked(updater->automaticallyUpdates());
            // The first copy of the preference counts as a change of the switch,
            // so an open pane hands the updater the value it shows.
            if (updater->automaticallyUpdates()) updater->setAutomaticallyUpdates(true);
            // Writes only a real difference: if the preference already equals the switch, setting
            // it again would be a needless change.
            connect(automaticUpdates_, &ToggleSwitch::toggled, this, [updater](bool on) {
                if (updater->automaticallyUpdates() != on) updater->setAutomaticallyUpdates(on);
            });
            // A change made elsewhere shows here once it has been made.
            connect(
                updater, &UpdaterPreferences::willChange, automaticUpdates_,
                [this, updater] {
                    // setChecked would otherwise emit toggled and send the copied value round to
                    // the preference again.
                    const QSignalBlocker quiet(automaticUpdates_);
                    automaticUpdates_->setChecked(updater->automaticallyUpdates());
                },
                Qt::QueuedConnection);
            body = PaneRows::column({PaneRows::labelled(QStringLiteral("Automatically check and install updates"),
                                                        automaticUpdates_),
                                     checkRow},
                                    10);
        }
        // The explanation comes from the updater, so the card's text fits whichever way of
        // updating is in use.
        column->addCard(new SettingsCard(QStringLiteral("Updates"), QStringLiteral("arrow.triangle.2.circlepath"),
                                         TolvaTheme::calendar(), updater->updater().howUpdatesArrive(), body));
    }

    auto* rows = PaneRows::column(
        {new PermissionRow(PermissionsService::Kind::screenRecording, permissions), PaneRows::divider(),
         new PermissionRow(PermissionsService::Kind::accessibility, permissions)},
        12);
    column->addCard(new SettingsCard(
        QStringLiteral("Permissions"), QStringLiteral("lock.shield.fill"), TolvaTheme::windows(),
        QStringLiteral("Access is only used when you snip or move a window."), rows));
}

}  // namespace tolva
