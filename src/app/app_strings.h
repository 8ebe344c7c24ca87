#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QString>

#include "core/hotkey_action.h"

namespace tolva {

// The longer texts the shell shows, kept in one place.
namespace AppStrings {

// "Scrolling screenshot ready", with " · N frames" for more than one.
QString scrollingScreenshotReady(int frames);
// The first paragraph of the report of shortcuts that could not be registered.
QString shortcutsTakenIntro();
// The first paragraph of the report of saved shortcuts that no keyboard can
// press, which took their defaults.
QString invalidShortcutsIntro();
// Why annotated pins were saved to the recovery folder at the last end of
// the program (or, for a pin whose window another program destroyed, just
// now); a note without one (an older build's) speaks of a restart.
enum class RecoveryReason { restart, sessionEnd, quit, windowDestroyed };
QString recoveryReasonKey(RecoveryReason reason);
RecoveryReason recoveryReasonOf(const QString& key);
QString recoveredAnnotations(int count, const QString& folderPath,
                             RecoveryReason reason = RecoveryReason::restart);
// The toast for a desktop without a tray: how to snip (`snipShortcut`, empty
// when unset) and how to reach the settings.
QString noTray(const QString& snipShortcut);
// The diagnostics line that names the operating system starts with this.
QString systemLinePrefix();
// The quick-start help; `shortcut` gives an action's key text or "Not set".
QString quickStart(const std::function<QString(HotkeyAction)>& shortcut);
QString knownLimitations();
// The toast after pinning one item titled `title` ("Clipboard text" or a
// file's name).
QString pinnedItem(const QString& title);
// Why nothing could be pinned from the chosen files: each file's name with
// the reason it gave (`{name, reason}`); the general sentence when none did.
// `total`, when larger, is how many were refused in all: those beyond the
// ones listed are counted ("and 4,990 more").
QString filesNotPinned(const std::vector<std::pair<QString, QString>>& refused, qsizetype total = 0);
// The title of the alert after a pinning that reached its limits: how many
// files it left out ("250 files were left out"); and why.
QString filesLeftOut(qsizetype count);
QString filesLeftOutReason();

}  // namespace AppStrings
}  // namespace tolva
