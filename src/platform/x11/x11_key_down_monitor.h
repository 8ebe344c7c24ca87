#pragma once

#include <cstdint>
#include <memory>

#include <QObject>
#include <xcb/xcb.h>

#include "platform/key_down_monitor.h"
#include "platform/x11/x11_keyboard_map.h"

class QSocketNotifier;
struct _XCBKeySymbols;

namespace tolva {

// Key presses of every application through XInput 2 raw key events on the
// root window, on a connection of its own. Nothing is grabbed, so every
// application still gets its keys; the modifiers are the server's state at
// the time the press is read.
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
    void loadKeyboard();

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::uint8_t xinputOpcode_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    _XCBKeySymbols* symbols_ = nullptr;
    X11KeyboardMap keyboard_;
    std::function<void(const KeyDown&)> handler_;
};

}  // namespace tolva
