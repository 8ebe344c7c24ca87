#pragma once

#include <optional>

#include "core/app_settings.h"
#include "core/hotkey_action.h"
#include "core/key_combo.h"
#include "support/alert.h"

namespace tolva {

// Giving an action a combination another of our actions already has: the
// combination moves only when the user agrees, so two actions never end up
// sharing one key (the second could never be registered, and the desktop
// would be blamed for our own duplicate).
class ShortcutAssignment {
public:
    ShortcutAssignment() = delete;

    // The other action that has `combo` now; none when no other has it.
    static std::optional<HotkeyAction> holder(const AppSettings& settings, HotkeyAction action,
                                              const KeyCombo& combo);

    // "Ctrl+Alt+N is used by Floating Notes. Use it here instead?": the
    // first button moves the combination, the second keeps things as they
    // are.
    static Alert moveQuestion(const KeyCombo& combo, HotkeyAction holder, HotkeyAction action);

    // Runs the assignment: `ask` answers the question when there is one
    // (true to move). The settings to store, or none when nothing changes.
    template <class Ask>
    static std::optional<AppSettings> assign(AppSettings settings, HotkeyAction action,
                                             const std::optional<KeyCombo>& combo, Ask&& ask) {
        if (combo) {
            if (const auto other = holder(settings, action, *combo)) {
                if (!ask(moveQuestion(*combo, *other, action))) return std::nullopt;
                settings.setCombo(std::nullopt, *other);
            }
        }
        settings.setCombo(combo, action);
        return settings;
    }
};

}  // namespace tolva
