#pragma once

#include <cstdint>

struct xcb_connection_t;

namespace tolva {

// Whether a compositing manager draws a screen: whoever owns the screen's
// `_NET_WM_CM_S<n>` selection, followed through XFixes' notices of its
// changes on one connection. Plain xcb: the owner of the connection pumps
// its events and hands each one to `take()`.
class X11CompositorSelection {
public:
    // Asks for the notices on `connection` (unless `notices` is false: a
    // connection whose events nobody reads) and reads the owner of now.
    // Without notices, `isFollowed()` is false and `running()` asks the
    // server every time.
    void follow(xcb_connection_t* connection, std::uint32_t root, int screenNumber, bool notices = true);

    bool isFollowed() const { return followed_; }
    // The owner as last heard of (asked now while not followed).
    bool running();

    // One event of the connection (an xcb_generic_event_t); true when it
    // was a notice of this selection and changed whether a compositor runs.
    bool take(const void* event);

private:
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t selection_ = 0;
    std::uint8_t notifyType_ = 0;
    bool followed_ = false;
    bool owned_ = false;
};

}  // namespace tolva
