#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include <xcb/render.h>
#include <xcb/xcb.h>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

#include "platform/x11/x11_top_level.h"

namespace tolva {

class X11GrabConnection;
class X11ScreenReader;
class X11SharedFrames;
class X11WindowStack;

// Reads a monitor's area as it looks without our windows, in the way the
// server allows: composed from the other windows' own pixmaps over the
// desktop's background (the published wallpaper, else the root's own
// background); else with ours made see-through for the moment (a compositing
// manager paints the desktop), their frames taken off where that manager
// draws a frame's shadow whatever the window's opacity; else with ours
// unmapped for the moment (no Composite). It is told which windows are ours
// and which to leave out: it decides neither, keeps no window redirected,
// and puts every window it changed back as it was.
class X11WindowComposer {
public:
    // How far past a window the shadow a compositing manager draws around it
    // may reach.
    static constexpr int kShadowReach = 48;

    // Works with the others on `connection`; all must outlive it.
    X11WindowComposer(X11GrabConnection& connection, X11SharedFrames& frames, X11ScreenReader& reader,
                      X11WindowStack& stack);

    QImage grabAround(QRect area, const std::vector<X11TopLevel>& stack, const std::set<xcb_window_t>& ours,
                      const QRegion& covered, QString* error, bool pooled);
    QImage grabWhileTransparent(QRect area, const std::vector<xcb_window_t>& windows,
                                const std::vector<std::pair<X11TopLevel, xcb_window_t>>& framed,
                                const QRegion& covered, QString* error, bool pooled);
    QImage grabWhileHidden(QRect area, const std::vector<xcb_window_t>& hide, QString* error, bool pooled);

    xcb_pixmap_t wallpaperPixmap();
    void paintWindow(xcb_render_picture_t dst, const X11TopLevel& w, QPoint origin, xcb_render_pict_op_t op);

private:
    // A window of ours that the window manager decorated, without its
    // decorations for a grab: a compositing manager may draw the shadow of a
    // frame whatever the window's opacity (mutter does), which would leave a
    // darker rectangle where the window was; a window without a frame that
    // says it draws its own (_GTK_FRAME_EXTENTS) gets none. Window managers
    // may not let a window leave the screen, but all take decorations away.
    struct Undecorated {
        xcb_window_t client = 0;
        QPoint back;  // what a ConfigureRequest asks for to put it back
        QSize size;   // the client's
        std::vector<std::uint32_t> motifHints, frameExtents;  // as they were
    };

    QImage composeWithout(QRect area, const std::vector<X11TopLevel>& stack,
                          const std::set<xcb_window_t>& ours, QString* error, bool pooled = true,
                          bool inPlace = false);
    bool paintWallpaper(xcb_render_picture_t dst, QRect area);
    void paintBackground(xcb_render_picture_t dst, QRect area);
    void paintBackgroundBand(xcb_render_picture_t dst, QRect area, QPoint at, bool checked);

    bool framesKeepShadows();
    std::vector<Undecorated> decoratedWindows(
        const std::vector<std::pair<X11TopLevel, xcb_window_t>>& framed);
    void setCardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                      const std::vector<std::uint32_t>& v);
    void undecorate(const Undecorated& w);
    void redecorate(const std::vector<Undecorated>& windows);
    xcb_window_t root() const;

    X11GrabConnection& server_;
    X11SharedFrames& frames_;
    X11ScreenReader& reader_;
    X11WindowStack& stack_;
    xcb_connection_t* c;
    bool loggedHiding_ = false;
    bool loggedTransparent_ = false;
};

}  // namespace tolva
