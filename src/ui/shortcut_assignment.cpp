/*
 * Finds the other action that already shows a combination, and words the question to be answered
 * before that action loses it.
 */
#include "ui/shortcut_assignment.h"

namespace tolva {

std::optional<HotkeyAction> ShortcutAssignment::holder(const AppSettings& settings, HotkeyAction action,
                                                       const KeyCombo& combo) {
    // The same test as the rows' "also assigned" line: the shown text.
    const QString text = combo.displayString();
    for (const HotkeyAction other : HotkeyAction::allCases()) {
        if (other == action) continue;
        // Actions without a combination are passed over. If several others show the same text, the
        // first in the order of allCases() is returned.
        if (const auto c = settings.combo(other); c && c->displayString() == text) return other;
    }
    return std::nullopt;
}

Alert ShortcutAssignment::moveQuestion(const KeyCombo& combo, HotkeyAction holder, HotkeyAction action) {
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.message =
        QStringLiteral("%1 is used by %2. Use it here instead?").arg(combo.nativeText(), holder.title());
    alert.informativeText =
        QStringLiteral("%1 will get %2, and %3 will have no shortcut.")
            .arg(action.title(), combo.nativeText(), holder.title());
    alert.buttons = {QStringLiteral("Use Here"), QStringLiteral("Cancel")};
    // An index into the list above, to be kept in step with its order.
    alert.defaultButton = 0;
    return alert;
}

}  // namespace tolva
