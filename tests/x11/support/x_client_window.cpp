/*
 * Sets the properties a window manager reads from a client's top-level window. Requests go out on
 * the caller's connection and it is not flushed here, so the last ones may stay queued until the
 * caller flushes.
 */
#include "x11/support/x_client_window.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include <xcb/xcb_icccm.h>

namespace tolva::test {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    // The 0 makes the server create the atom if it does not exist; XCB_ATOM_NONE therefore means
    // the request failed.
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

void describeTopLevel(xcb_connection_t* c, xcb_window_t window, const char* title, const char* wmClass,
                      std::size_t classSize, int x, int y, int width, int height, int minWidth,
                      int minHeight, int incrementWidth, int incrementHeight) {
    xcb_icccm_set_wm_name(c, window, XCB_ATOM_STRING, 8, std::uint32_t(std::strlen(title)), title);
    // The length is passed in because strlen would stop at the NUL between instance and class.
    xcb_icccm_set_wm_class(c, window, std::uint32_t(classSize), wmClass);
    const std::uint32_t pid = std::uint32_t(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, internAtom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
                        1, &pid);
    xcb_size_hints_t size;
    // The setters below add their flags to the struct, so it has to start at zero.
    std::memset(&size, 0, sizeof size);
    // The 1 marks the position as chosen by the user rather than the program, as it does for the
    // size below.
    xcb_icccm_size_hints_set_position(&size, 1, x, y);
    xcb_icccm_size_hints_set_size(&size, 1, width, height);
    if (minWidth > 0 && minHeight > 0) xcb_icccm_size_hints_set_min_size(&size, minWidth, minHeight);
    if (incrementWidth > 0 && incrementHeight > 0) {
        xcb_icccm_size_hints_set_resize_inc(&size, incrementWidth, incrementHeight);
        // Increments count from the base size: with 0 and a 10 px step, 800 px is 80 columns.
        xcb_icccm_size_hints_set_base_size(&size, 0, 0);
    }
    xcb_icccm_set_wm_normal_hints(c, window, &size);
}

}  // namespace tolva::test
