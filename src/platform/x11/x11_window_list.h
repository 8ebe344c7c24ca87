#pragma once

#include <cstdint>

#include "platform/window_list.h"
#include "platform/x11/x11_connection.h"

struct xcb_connection_t;

namespace tolva {

// The managed windows through EWMH (_NET_CLIENT_LIST_STACKING, else
// _NET_CLIENT_LIST) on a connection of its own. Each window's frame is that of
// its top-level ancestor, so it includes the window manager's decorations, as
// a window capture does, in Qt's desktop units (DevicePixels). Without a
// display the list is empty.
class X11WindowList final : public IWindowList {
public:
    // `display`: nullptr for $DISPLAY.
    explicit X11WindowList(const char* display = nullptr);
    ~X11WindowList() override;
    X11WindowList(const X11WindowList&) = delete;
    X11WindowList& operator=(const X11WindowList&) = delete;

    std::vector<ListedWindow> frontToBack() override;

private:
    std::uint32_t atom(const char* name);
    std::vector<std::uint32_t> clients();
    ListedWindow describe(std::uint32_t window);
    std::uint32_t topLevelOf(std::uint32_t window);

    // Opened on first use.
    xcb_connection_t* connection() { return lazy_.get(); }
    std::uint32_t root() { return lazy_.root(); }
    LazyX11Connection lazy_;
    X11AtomCache atoms_;
};

}  // namespace tolva
