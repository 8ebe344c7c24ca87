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
// The same, with Render's 32-bit premultiplied ARGB format (a8r8g8b8; 0
// where the server has none), from one answer of the server.
struct RenderFormats {
    std::map<std::uint32_t, std::uint32_t> byVisual;
    std::uint32_t argb32 = 0;
};
RenderFormats queryRenderFormats(xcb_connection_t* connection);

// A connection of its own to the X server (`display`: nullptr for
// $DISPLAY) and the root window of its screen. Null when there is no display.
xcb_connection_t* openX11Connection(const char* display, std::uint32_t* root);

// A connection of its own (`display`: nullptr for $DISPLAY), opened on first
// use: each one costs the server's setup data and round trips, and the
// program's start needs none of them before its tray icon shows. Used from
// one thread.
class LazyX11Connection {
public:
    explicit LazyX11Connection(const char* display = nullptr);
    ~LazyX11Connection();
    LazyX11Connection(const LazyX11Connection&) = delete;
    LazyX11Connection& operator=(const LazyX11Connection&) = delete;

    // The connection, opened now if it was not yet; null when there is no
    // display (asked once).
    xcb_connection_t* get();
    // The root window of its screen; 0 when there is no display.
    std::uint32_t root();
    // Whether it is open now, without opening it.
    bool isOpen() const { return connection_ != nullptr; }

private:
    std::string display_;
    bool namedDisplay_ = false;
    bool tried_ = false;
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
};

// Atoms by name, interned once per connection.
class X11AtomCache {
public:
    std::uint32_t atom(xcb_connection_t* connection, const char* name);

private:
    std::map<std::string, std::uint32_t> atoms_;
};

}  // namespace tolva
