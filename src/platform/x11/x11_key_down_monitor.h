#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>

#include <QObject>
#include <xcb/xcb.h>

#include "platform/key_down_monitor.h"
#include "platform/x11/x11_keyboard_map.h"
#include "platform/x11/x11_modifier_watch.h"

struct _XCBKeySymbols;

namespace tolva {

// Key presses made while Control is held, in every application, through
// XInput 2 raw key events on the root window, on the program's modifier
// watch (its connection and thread). Nothing is grabbed, so every
// application still gets its keys.
//
// The server is asked for raw key events only while Control is held, as the
// keyboard extension's modifier state tells; the rest of the time another
// program's typing wakes no more than the watch. The state and the raw
// events come in one stream, so a press carries the modifiers held when it
// happened. The watch's thread opens the key watch as soon as Control goes
// down, whatever the GUI thread is doing, and reads the server's key map
// once it is open: a key that went down with Control, before the watch took
// effect, still counts. The raw key selection is the only XInput selection
// made on the watch's connection.
class X11KeyDownMonitor final : public QObject, public IKeyDownMonitor, private X11ModifierWatch::Listener {
    Q_OBJECT
public:
    explicit X11KeyDownMonitor(QObject* parent = nullptr);
    ~X11KeyDownMonitor() override;

    bool start(std::function<void(const KeyDown&)> handler) override;
    void stop() override;
    bool isRunning() const override { return watch_ != nullptr; }

private:
    // Everything below runs on the watch's thread, or on the GUI thread
    // while the watch delivers nothing (start and stop).
    void modifiersChanged(const xcb_xkb_state_notify_event_t& state) override;
    void eventArrived(const xcb_generic_event_t& event) override;
    void openWatch();
    void closeWatch();
    void selectRawKeys(bool on);
    void keyPressed(xcb_keycode_t keycode);
    void loadKeyboard();

    std::shared_ptr<X11ModifierWatch> watch_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::uint8_t xinputOpcode_ = 0;
    // Bumped at every start and stop, so that a press still on its way to
    // the GUI thread from an earlier watch is dropped.
    std::atomic<int> generation_{0};
    std::function<void(const KeyDown&)> handler_;

    // The watch's thread's own.
    _XCBKeySymbols* symbols_ = nullptr;
    X11KeyboardMap keyboard_;
    std::uint8_t mods_ = 0;
    bool watching_ = false;
    // Keys down and already told (a key found down when the watch opened
    // may still send its press).
    std::set<xcb_keycode_t> down_;
};

}  // namespace tolva
