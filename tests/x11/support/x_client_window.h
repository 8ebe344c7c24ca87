#pragma once

#include <cstddef>

#include <xcb/xcb.h>

// Plain xcb helpers for the small X clients the tests run as other programs.
// They use no Qt: a client runs before main.
namespace tolva::test {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name);

// Describes a client's top-level window as a program does before mapping
// it: its title, its class (`wmClass` holds "instance\0Class", `classSize`
// bytes with the last NUL), the process id, and where and how large it asks
// to be (with a minimum size when both of `minWidth` and `minHeight` are
// above zero, and resize increments, as a terminal's character cell, when
// both of `incrementWidth` and `incrementHeight` are).
void describeTopLevel(xcb_connection_t* c, xcb_window_t window, const char* title, const char* wmClass,
                      std::size_t classSize, int x, int y, int width, int height, int minWidth = 0,
                      int minHeight = 0, int incrementWidth = 0, int incrementHeight = 0);

}  // namespace tolva::test
