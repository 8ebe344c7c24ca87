/*
 * Reads X events on a connection of its own in one thread and hands them to the registered
 * listeners. open() connects, selects modifier notices and starts run(), which drains the event
 * queue under mutex_ and then sleeps in poll() on the socket and an eventfd. add() and remove()
 * take the same mutex, so the listener list cannot change during a delivery, and then write to the
 * eventfd so that run() looks at the queue again.
 */
#include "platform/x11/x11_modifier_watch.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <algorithm>

// The header names a member `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

namespace tolva {

std::shared_ptr<X11ModifierWatch> X11ModifierWatch::acquire() {
    // Held weakly, so this static does not keep the watch alive: once the last caller lets go, the
    // next call opens a new one.
    static std::weak_ptr<X11ModifierWatch> current;
    if (auto watch = current.lock()) return watch;
    std::shared_ptr<X11ModifierWatch> watch(new X11ModifierWatch);
    if (!watch->open()) return nullptr;
    current = watch;
    return watch;
}

bool X11ModifierWatch::open() {
    std::uint32_t root = 0;
    xcb_connection_t* c = openX11Connection(nullptr, &root);
    if (!c) return false;
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    auto used = xkb && xkb->present
                    ? xcbOwn(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr))
                    : xcbOwn<xcb_xkb_use_extension_reply_t>(nullptr);
    // -1 stands for an unusable extension as well as a failed eventfd, so one branch closes the
    // connection for both.
    const int wake = used && used->supported ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
    if (wake < 0) {
        xcb_disconnect(c);
        return false;
    }
    // The modifiers in effect and those held: not the pointer's buttons,
    // groups or the rest of the keyboard's state.
    xcb_xkb_select_events_details_t details{};
    details.affectState = XCB_XKB_STATE_PART_MODIFIER_STATE | XCB_XKB_STATE_PART_MODIFIER_BASE;
    details.stateDetails = details.affectState;
    xcb_xkb_select_events_aux(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, 0, 0,
                              &details);
    xcb_flush(c);
    connection_ = c;
    root_ = root;
    xkbFirstEvent_ = xkb->first_event;
    wakeFd_ = wake;
    // Started last: run() reads connection_, xkbFirstEvent_ and wakeFd_ without a lock.
    thread_ = std::thread([this] { run(); });
    // Told apart from the toolkit's threads when counting what wakes us.
    pthread_setname_np(thread_.native_handle(), "modifier watch");
    return true;
}

X11ModifierWatch::~X11ModifierWatch() {
    if (thread_.joinable()) {
        // Set before the wake-up, so that the thread leaving poll() finds it. The join comes
        // before the closing below because run() uses both descriptors until it returns.
        quit_ = true;
        wake();
        thread_.join();
    }
    if (wakeFd_ >= 0) ::close(wakeFd_);
    if (connection_) xcb_disconnect(connection_);
}

void X11ModifierWatch::add(Listener* listener, const std::function<void()>& setUp) {
    {
        std::lock_guard lock(mutex_);
        // Runs with mutex_ held, which is not recursive: the callback must not call add() or
        // remove().
        if (setUp) setUp();
        listeners_.push_back(listener);
        xcb_flush(connection_);
    }
    wake();
}

void X11ModifierWatch::remove(Listener* listener, const std::function<void()>& tearDown) {
    {
        std::lock_guard lock(mutex_);
        listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
        if (tearDown) tearDown();
        xcb_flush(connection_);
    }
    wake();
}

void X11ModifierWatch::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void X11ModifierWatch::run() {
    pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (!quit_) {
        {
            std::lock_guard lock(mutex_);
            // Delivery holds mutex_ too, so a listener must not add or remove itself from inside a
            // callback.
            while (auto event = xcbOwn(xcb_poll_for_event(connection_))) {
                const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event.get());
                const bool stateChange =
                    (event->response_type & 0x7f) == xkbFirstEvent_ && state->xkbType == XCB_XKB_STATE_NOTIFY;
                for (Listener* listener : listeners_) {
                    if (stateChange)
                        listener->modifiersChanged(*state);
                    else
                        listener->eventArrived(*event);
                }
            }
            // What the listeners asked for on the way.
            xcb_flush(connection_);
        }
        if (xcb_connection_has_error(connection_)) return;
        fds[0].revents = fds[1].revents = 0;
        ::poll(fds, 2, -1);
        if (fds[1].revents & POLLIN) {
            // Reading resets the counter, so several wake-ups end in one pass; left unread, it
            // would make every later poll() return at once.
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(wakeFd_, &count, sizeof count);
        }
    }
}

}  // namespace tolva
