#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>

#include <xcb/xcb.h>
#include <QObject>

#include "platform/global_input_monitor.h"
#include "platform/x11/x11_modifier_watch.h"

class QSocketNotifier;

namespace tolva {

// XInput 2 raw events of every device on the root window, on a connection of
// its own. Raw events reach us whatever grab is active and grab nothing
// themselves. The modifiers held come from the keyboard extension's state
// events, on the program's modifier watch (its connection and thread), which
// hands the GUI thread only the changes touching the gate's modifiers (all
// of them without a gate); raw keys and buttons are asked for only while
// the activity gate is open. Without
// the keyboard extension, the modifiers come from the raw keys seen going
// down and up, mapped through the modifier map, with the keys asked for all
// the time. A press of a key already down is auto-repeat and ignored.
class X11GlobalInputMonitor final : public QObject,
                                    public IGlobalInputMonitor,
                                    private X11ModifierWatch::Listener {
    Q_OBJECT
public:
    explicit X11GlobalInputMonitor(QObject* parent = nullptr);
    ~X11GlobalInputMonitor() override;

    bool start(std::function<void(const Event&)> handler) override;
    void stop() override;
    bool isRunning() const override { return connection_ != nullptr; }
    void setPointerMotionWanted(bool wanted) override;
    void setActivityGate(ModifierSet gate) override;

private:
    // Follows the modifiers from the keyboard extension's state (held keys).
    void baseModifiersChanged(std::uint8_t mods);
    // The modifier watch: false when the server has no keyboard extension.
    bool startFollowing();
    void stopFollowing();
    // On the watch's thread.
    void modifiersChanged(const xcb_xkb_state_notify_event_t& state) override;
    void eventArrived(const xcb_generic_event_t&) override {}
    // The X modifier bits of the gate, for the modifier watch.
    void updateGateMask();
    bool gateOpen() const;
    // Opens or closes the gate as the modifiers now say.
    void updateGate();
    // Asks which keys and buttons are down as the gate opens; the answer is
    // taken with the events that follow (takeHeldAtOpening()).
    void reportHeldAtOpening();
    // Reports the keys and buttons found down at the opening once the
    // server's answer is in; false while it is not.
    bool takeHeldAtOpening();
    void select();
    void readEvents();
    void loadModifierMap();
    void keyChanged(xcb_keycode_t keycode, bool down, bool repeat);
    ModifierSet heldModifiers() const;
    // The modifiers of the keys the raw events (or the key map) saw down.
    ModifierSet modifiersOfKeysDown() const;
    void deliver(EventKind kind);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::uint8_t xinputOpcode_ = 0;
    bool motionWanted_ = false;
    ModifierSet gate_;
    bool selectedOpen_ = false;
    // The modifier watch, the gate in X modifier bits, the modifiers held at
    // the watch's last report (its thread's own) and the generation its
    // reports belong to (a report of a stopped watch is dropped).
    bool stateFollowed_ = false;
    std::shared_ptr<X11ModifierWatch> watch_;
    int watchedBase_ = -1;  // none reported yet
    std::atomic<std::uint8_t> gateMask_{0};
    std::atomic<bool> gateEmpty_{true};
    std::atomic<int> generation_{0};
    ModifierSet xkbHeld_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(const Event&)> handler_;
    std::bitset<256> down_;
    struct HeldQuestion {
        unsigned int keys = 0, pointer = 0;  // request sequence numbers
    };
    std::optional<HeldQuestion> heldAsked_;
    // The X modifier bit of each keycode (0 for keys that are no modifier).
    std::array<std::uint8_t, 256> modifierBits_{};
    std::uint8_t altMask_ = 0;
    std::uint8_t superMask_ = 0;
};

}  // namespace tolva
