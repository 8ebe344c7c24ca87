#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

#include <xcb/xcb.h>
#include <QObject>

#include "platform/global_input_monitor.h"

class QSocketNotifier;

namespace tolva {

// XInput 2 raw events of every device on the root window, on a connection of
// its own. Raw events reach us whatever grab is active and grab nothing
// themselves. The modifiers come from the keys seen going down and up (with
// the server's key map at the start), mapped through the modifier map, so
// each event carries the state right after it, not whatever holds by the
// time it is read. A press of a key already down is auto-repeat and ignored.
class X11GlobalInputMonitor final : public QObject, public IGlobalInputMonitor {
    Q_OBJECT
public:
    explicit X11GlobalInputMonitor(QObject* parent = nullptr);
    ~X11GlobalInputMonitor() override;

    bool start(std::function<void(const Event&)> handler) override;
    void stop() override;
    bool isRunning() const override { return connection_ != nullptr; }
    void setPointerMotionWanted(bool wanted) override;

private:
    void select();
    void readEvents();
    void loadModifierMap();
    void keyChanged(xcb_keycode_t keycode, bool down, bool repeat);
    ModifierSet heldModifiers() const;
    void deliver(EventKind kind);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::uint8_t xinputOpcode_ = 0;
    bool motionWanted_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(const Event&)> handler_;
    std::bitset<256> down_;
    // The X modifier bit of each keycode (0 for keys that are no modifier).
    std::array<std::uint8_t, 256> modifierBits_{};
    std::uint8_t altMask_ = 0;
    std::uint8_t superMask_ = 0;
};

}  // namespace tolva
