#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

#include "platform/x11/x11_top_level.h"

namespace tolva {

class X11GrabConnection;

// The top-level windows as the screen grabber reads them: the stack from the
// bottom up, which top-level stands for a window of ours (itself, or the
// window manager's frame around it), and which ones the window manager keeps
// mapped but out of the user's sight. It only asks the server; it changes no
// window.
class X11WindowStack {
public:
    // Where our windows are and what they are, asked in one go.
    struct OwnAsked {
        std::vector<xcb_query_tree_cookie_t> places;
        std::vector<xcb_get_window_attributes_cookie_t> attributes;
        std::vector<xcb_get_geometry_cookie_t> geometries;
    };
    struct OwnWindows {
        std::vector<xcb_window_t> tops;  // ownTopLevel() of each
        // The stack's entries of those that are top-levels themselves;
        // `complete` when all are (none sits in a frame or another program's
        // window).
        std::vector<X11TopLevel> entries;
        bool complete = true;
    };

    // Works on `connection`, which must outlive it.
    explicit X11WindowStack(X11GrabConnection& connection);

    std::vector<X11TopLevel> topLevels();
    std::vector<X11TopLevel> topLevels(xcb_query_tree_cookie_t asked);
    static X11TopLevel topLevel(xcb_window_t id, const xcb_get_window_attributes_reply_t& a,
                                const xcb_get_geometry_reply_t& g, bool shaped);
    xcb_window_t topLevelOf(xcb_window_t w);

    xcb_window_t ownTopLevel(xcb_window_t w);
    std::vector<xcb_window_t> ownTopLevels(const std::vector<std::uint32_t>& windows);
    OwnAsked askOwn(const std::vector<std::uint32_t>& windows, bool withEntries = true);
    OwnWindows takeOwn(const std::vector<std::uint32_t>& windows, const OwnAsked& asked);

    bool isHiddenByWindowManager(xcb_window_t top, std::optional<std::uint32_t> currentDesktop);
    std::optional<std::uint32_t> currentDesktop();

private:
    xcb_window_t clientOf(xcb_window_t top, int depth = 0);
    xcb_window_t root() const;

    X11GrabConnection& server_;
    xcb_connection_t* c;
};

}  // namespace tolva
