#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

struct xcb_xkb_state_notify_event_t;

namespace tolva {

// The keyboard extension's modifier state, followed in every application on
// one connection and one thread ("modifier watch") shared by whatever in the
// program watches the keyboard while other programs have it: Shift pressed
// in another program wakes this one thread, whoever listens. Listeners run
// on that thread; they may use the connection (select more events on it,
// ask the server) and get every event it receives.
class X11ModifierWatch {
public:
    class Listener {
    public:
        // A change of the modifiers held, latched or locked.
        virtual void modifiersChanged(const xcb_xkb_state_notify_event_t& state) = 0;
        // Any other event on the connection (the keyboard mapping changed,
        // events a listener selected itself).
        virtual void eventArrived(const xcb_generic_event_t& event) = 0;

    protected:
        ~Listener() = default;
    };

    // The program's watch, opened by the first caller and closed when the
    // last one lets go; nothing when there is no X server or it has no
    // keyboard extension. Called on the GUI thread.
    static std::shared_ptr<X11ModifierWatch> acquire();

    X11ModifierWatch(const X11ModifierWatch&) = delete;
    X11ModifierWatch& operator=(const X11ModifierWatch&) = delete;
    ~X11ModifierWatch();

    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }

    // `setUp` runs first, with no event delivered meanwhile (to read the
    // state the listener starts from); then every later event reaches the
    // listener.
    void add(Listener* listener, const std::function<void()>& setUp = {});
    // `tearDown` runs with no event delivered meanwhile (to undo what the
    // listener selected); once this returns, nothing reaches the listener.
    void remove(Listener* listener, const std::function<void()>& tearDown = {});

private:
    X11ModifierWatch() = default;
    bool open();
    void run();
    // Wakes the thread: events another thread read off the connection wait
    // in its queue, and the socket no longer says so.
    void wake();

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::uint8_t xkbFirstEvent_ = 0;
    int wakeFd_ = -1;
    std::thread thread_;
    std::atomic<bool> quit_{false};
    std::mutex mutex_;  // the listeners, and delivery to them
    std::vector<Listener*> listeners_;
};

}  // namespace tolva
