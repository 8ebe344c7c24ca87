#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <xcb/render.h>
#include <xcb/xcb.h>
#include <QString>

#include "platform/x11/x11_compositor_selection.h"

namespace tolva {

// The screen grabber's own connection to the X server (so that grabs can run
// off the GUI thread) and what was learnt of the server once: its
// extensions, Render's formats, the atoms the grabber's parts read, and
// whether a compositing manager runs. It owns the connection and takes its
// events; it holds no segment, window or image and draws nothing. The
// grabber's other parts work on this connection and go before it does.
class X11GrabConnection {
public:
    // Connects to `display` (nullptr: $DISPLAY); alive() tells whether that
    // worked.
    explicit X11GrabConnection(const char* display);
    ~X11GrabConnection();
    X11GrabConnection(const X11GrabConnection&) = delete;
    X11GrabConnection& operator=(const X11GrabConnection&) = delete;

    struct Atoms {
        xcb_atom_t wmState = XCB_ATOM_NONE;
        xcb_atom_t netWmState = XCB_ATOM_NONE;
        xcb_atom_t netWmStateHidden = XCB_ATOM_NONE;
        xcb_atom_t netWmDesktop = XCB_ATOM_NONE;
        xcb_atom_t netCurrentDesktop = XCB_ATOM_NONE;
        xcb_atom_t rootPixmapId = XCB_ATOM_NONE;
        xcb_atom_t setRootId = XCB_ATOM_NONE;
        xcb_atom_t windowOpacity = XCB_ATOM_NONE;
        xcb_atom_t netFrameExtents = XCB_ATOM_NONE;
        xcb_atom_t gtkFrameExtents = XCB_ATOM_NONE;
        xcb_atom_t motifWmHints = XCB_ATOM_NONE;
        xcb_atom_t supportingWmCheck = XCB_ATOM_NONE;
        xcb_atom_t netWmName = XCB_ATOM_NONE;
        xcb_atom_t utf8String = XCB_ATOM_NONE;
    };

    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    bool connected = false;

    bool randrMonitors = false;
    bool xfixes = false;
    bool composite = false;  // Composite, Render and XFixes
    bool shmAvailable = false;
    // The server can draw into a pixmap whose pixels live in our segment.
    bool shmSharedPixmaps = false;
    // Plain GetImage even where MIT-SHM works (the baseline of benchmarks).
    bool shmEnabled = true;

    std::map<std::uint32_t, std::uint32_t> formatForVisual;  // Render's format of each visual
    xcb_render_pictformat_t argbFormat = 0;                  // a8r8g8b8, for a shade's marks
    xcb_render_pictformat_t rootFormat = 0;
    Atoms atoms;

    bool alive() const { return connected && !xcb_connection_has_error(c); }
    xcb_window_t root() const { return screen->root; }
    bool sharedMemory() const { return shmAvailable && shmEnabled; }
    bool compositorRunning();
    // Draining errors of requests whose failure only means "skip that window".
    void discardPendingErrors() { readEvents(); }
    bool formatSupported(QString* error) const;
    std::vector<std::uint32_t> cardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type);

    static QString describeError(const xcb_generic_error_t* e);

private:
    void queryExtensions();
    bool loadPictureFormats();
    void readEvents();

    // Whether a compositing manager runs, followed on this connection.
    X11CompositorSelection compositor_;
};

}  // namespace tolva
