#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include <QObject>
#include <xcb/xcb.h>

#include "platform/key_down_monitor.h"
#include "platform/x11/x11_keyboard_map.h"

class QSocketNotifier;
struct _XCBKeySymbols;

namespace tolva {

// Key presses of every application through XInput 2 raw key events on the
// root window, on a connection of its own. Nothing is grabbed, so every
// application still gets its keys. The modifiers of a press are those held
// when it happened, as the raw presses and releases tell, together with the
// server's state when the press is read (for keys held before the start).
class X11KeyDownMonitor final : public QObject, public IKeyDownMonitor {
    Q_OBJECT
public:
    explicit X11KeyDownMonitor(QObject* parent = nullptr);
    ~X11KeyDownMonitor() override;

    bool start(std::function<void(const KeyDown&)> handler) override;
    void stop() override;
    bool isRunning() const override { return connection_ != nullptr; }

private:
    void readEvents();
    void keyPressed(xcb_keycode_t keycode);
    // The modifier bits of the keys pressed and not yet released.
    std::uint16_t heldModifiers() const;
    void loadKeyboard();

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::uint8_t xinputOpcode_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    _XCBKeySymbols* symbols_ = nullptr;
    X11KeyboardMap keyboard_;
    std::function<void(const KeyDown&)> handler_;
    std::set<xcb_keycode_t> heldModifierKeys_;
};

}  // namespace tolva
