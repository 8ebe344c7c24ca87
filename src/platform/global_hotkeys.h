#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/key_combo.h"

namespace tolva {

// Why a hot key could not be registered. 0 is success; positive values are
// the window system's own error codes (on X11 the X error, 10 = BadAccess:
// another client already holds the combination).
namespace HotkeyStatus {
constexpr int ok = 0;
constexpr int alreadyTaken = 10;    // the combination is held by someone (X's BadAccess)
constexpr int noSuchKey = -1;       // the key is not on the current keyboard
constexpr int noSuchModifier = -2;  // a modifier (Alt, Super) is not mapped on the keyboard
constexpr int unsupported = -3;     // the window system cannot watch this key (Fn)
constexpr int noDisplay = -4;       // no connection to the window system
}  // namespace HotkeyStatus

// System-wide key combinations delivered to us whichever window is in front.
class IGlobalHotkeys {
public:
    struct Request {
        std::uint32_t id = 0;
        KeyCombo combo;
        // The action opens a window of ours that takes the keyboard (the
        // snip's overlay): keys typed right after the press, before that
        // window is up (an Escape at once), wait for it instead of going to
        // the program in front. They wait a few seconds at most.
        bool takesKeyboard = false;
    };

    virtual ~IGlobalHotkeys() = default;

    // Starts delivering presses: onPress(id) runs on the GUI thread while the
    // window system's event is being handled, once per physical press (key
    // auto-repeat never calls it again). Returns a HotkeyStatus.
    virtual int install(std::function<void(std::uint32_t id)> onPress) = 0;
    virtual void uninstall() = 0;

    // Registers every request (all are sent before any is checked) and
    // returns one HotkeyStatus per request, in order. A combination that is
    // already registered, by us or by another program, fails.
    virtual std::vector<int> registerHotKeys(const std::vector<Request>& requests) = 0;
    // Releases every registered combination; when it returns, other programs
    // can take them.
    virtual void unregisterAll() = 0;
};

}  // namespace tolva
