/*
 * Imitates hot key registration with a map from combination to id, through which a press finds the
 * id for the installed handler. Registration and installation are independent, so a press can find
 * its combination yet reach no handler.
 */
#include "platform/fake/fake_global_hotkeys.h"

namespace tolva {

int FakeGlobalHotkeys::install(std::function<void(std::uint32_t)> onPress) {
    if (installStatus != 0) return installStatus;
    installed = true;
    onPress_ = std::move(onPress);
    return 0;
}

void FakeGlobalHotkeys::uninstall() {
    installed = false;
    onPress_ = nullptr;
}

std::vector<int> FakeGlobalHotkeys::registerHotKeys(const std::vector<Request>& requests) {
    ++registerCalls;
    std::vector<int> statuses;
    for (const Request& r : requests) {
        if (r.combo.modifiers.contains(ModifierSet::function)) {
            statuses.push_back(HotkeyStatus::unsupported);
        } else if (taken.contains(r.combo) || registered.contains(r.combo)) {
            // Earlier requests of the same call are already in the map, so a combination listed
            // twice gets ok, then alreadyTaken.
            statuses.push_back(HotkeyStatus::alreadyTaken);
        } else {
            registered.emplace(r.combo, r.id);
            statuses.push_back(HotkeyStatus::ok);
        }
    }
    return statuses;
}

void FakeGlobalHotkeys::unregisterAll() { registered.clear(); }

bool FakeGlobalHotkeys::press(const KeyCombo& combo) {
    const auto it = registered.find(combo);
    if (it == registered.end()) return false;
    deliver(it->second);
    return true;
}

// The id isn't checked against the registered ones, so a stale id still reaches the handler.
void FakeGlobalHotkeys::deliver(std::uint32_t id) {
    if (installed && onPress_) onPress_(id);
}

}  // namespace tolva
