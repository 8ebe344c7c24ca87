#pragma once

#include <unordered_map>
#include <unordered_set>

#include "platform/global_hotkeys.h"

namespace tolva {

// In-memory hot keys for unit tests: combinations in `taken` are refused as
// held by another program; press() delivers a press of a registered combination.
class FakeGlobalHotkeys final : public IGlobalHotkeys {
public:
    int install(std::function<void(std::uint32_t)> onPress) override;
    void uninstall() override;
    std::vector<int> registerHotKeys(const std::vector<Request>& requests) override;
    void unregisterAll() override;

    // Presses a combination; returns false when nothing is registered for it.
    bool press(const KeyCombo& combo);
    // Delivers an id as if its event had been queued before a change.
    void deliver(std::uint32_t id);

    std::unordered_set<KeyCombo> taken;
    int installStatus = 0;
    bool installed = false;
    // Registered combination → id.
    std::unordered_map<KeyCombo, std::uint32_t> registered;
    int registerCalls = 0;

private:
    std::function<void(std::uint32_t)> onPress_;
};

}  // namespace tolva
