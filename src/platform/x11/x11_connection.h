#pragma once

#include <cstdint>
#include <map>
#include <string>

struct xcb_connection_t;
class QWindow;

namespace tolva {

// The connection Qt itself uses for this application's windows; null when
// the application does not run on an X server.
xcb_connection_t* programX11Connection();

// The X window of one of our windows; 0 while it has none.
std::uint32_t nativeWindowOf(QWindow* window);

// The Render picture format of each visual of the server; empty when Render
// answers nothing.
std::map<std::uint32_t, std::uint32_t> renderFormatsByVisual(xcb_connection_t* connection);

// A connection of its own to the X server (`display`: nullptr for
// $DISPLAY) and the root window of its screen. Null when there is no display.
xcb_connection_t* openX11Connection(const char* display, std::uint32_t* root);

// Atoms by name, interned once per connection.
class X11AtomCache {
public:
    std::uint32_t atom(xcb_connection_t* connection, const char* name);

private:
    std::map<std::string, std::uint32_t> atoms_;
};

}  // namespace tolva
