#include "platform/x11/x11_window_composer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include <xcb/composite.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>
#include <QLoggingCategory>

#include "platform/x11/x11_grab_connection.h"
#include "platform/x11/x11_screen_reader.h"
#include "platform/x11/x11_shared_frames.h"
#include "platform/x11/x11_window_stack.h"
#include "platform/x11/xcb_reply.h"

namespace tolva {

namespace {

Q_LOGGING_CATEGORY(lcGrab, "com.brellin.tarnwick.capture", QtInfoMsg)

constexpr std::uint32_t kParentRelative = 1;  // background_pixmap ParentRelative

}  // namespace

X11WindowComposer::X11WindowComposer(X11GrabConnection& connection, X11SharedFrames& frames,
                                     X11ScreenReader& reader, X11WindowStack& stack)
    : server_(connection), frames_(frames), reader_(reader), stack_(stack), c(connection.c) {}

xcb_window_t X11WindowComposer::root() const { return server_.root(); }

// The wallpaper pixmap desktop setters publish on the root, or none.
xcb_pixmap_t X11WindowComposer::wallpaperPixmap() {
    for (const xcb_atom_t name : {server_.atoms.rootPixmapId, server_.atoms.setRootId}) {
        if (name == XCB_ATOM_NONE) continue;
        auto prop = xcbOwn(
            xcb_get_property_reply(c, xcb_get_property(c, 0, root(), name, XCB_ATOM_PIXMAP, 0, 1), nullptr));
        if (prop && prop->type == XCB_ATOM_PIXMAP && xcb_get_property_value_length(prop.get()) >= 4)
            return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(prop.get()));
    }
    return XCB_NONE;
}

// The wallpaper pixmap (_XROOTPMAP_ID, _XSETROOT_ID), drawn under
// `area`; false when there is none usable.
bool X11WindowComposer::paintWallpaper(xcb_render_picture_t dst, QRect area) {
    const xcb_pixmap_t wallpaper = wallpaperPixmap();
    if (wallpaper == XCB_NONE) return false;
    auto g = xcbOwn(xcb_get_geometry_reply(c, xcb_get_geometry(c, wallpaper), nullptr));
    if (!g || g->depth != server_.screen->root_depth || g->width == 0 || g->height == 0) return false;
    const xcb_render_picture_t src = xcb_generate_id(c);
    // Repeated, as the server tiles a root background smaller than the
    // screen.
    const std::uint32_t repeat = XCB_RENDER_REPEAT_NORMAL;
    auto err =
        xcbOwn(xcb_request_check(c, xcb_render_create_picture_checked(c, src, wallpaper, server_.rootFormat,
                                                                      XCB_RENDER_CP_REPEAT, &repeat)));
    if (err) return false;
    xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, src, 0, dst, std::int16_t(area.x()),
                         std::int16_t(area.y()), 0, 0, 0, 0, std::uint16_t(area.width()),
                         std::uint16_t(area.height()));
    xcb_render_free_picture(c, src);
    return true;
}

// The desktop background under `area`: the published wallpaper, else a
// window that is never shown (redirected by hand and never composed)
// whose background is its parent's, the root. Falls back to black where
// neither can be done.
// The root's own background under `area`, read through probe windows
// redirected for the moment, in bands: the server allocates a pixmap for
// each and draws into it. One of a megabyte or so, made and freed at
// every grab while pins are up, comes from the server's heap once its
// allocator's mmap threshold has risen above it (glibc raises it to the
// size of any larger block freed, a screen-sized pixmap say), and the
// pages it dirtied there stay with the server, held in place by the pins'
// windows allocated between them. A band stays under 128 KiB, served
// again and again from the same freed block.
void X11WindowComposer::paintBackground(xcb_render_picture_t dst, QRect area) {
    if (paintWallpaper(dst, area)) return;
    constexpr std::size_t kBandBytes = 120 * 1024;
    const int rows = int(std::max<std::size_t>(1, kBandBytes / (std::size_t(area.width()) * 4)));
    for (int y = 0; y < area.height(); y += rows) {
        const QRect band(area.x(), area.y() + y, area.width(), std::min(rows, area.height() - y));
        // The first band tells whether probes can be read at all.
        paintBackgroundBand(dst, band, QPoint(0, y), y == 0);
    }
}

void X11WindowComposer::paintBackgroundBand(xcb_render_picture_t dst, QRect area, QPoint at, bool checked) {
    const xcb_window_t probe = xcb_generate_id(c);
    const std::uint32_t values[] = {kParentRelative, 1};
    xcb_create_window(c, server_.screen->root_depth, probe, root(), std::int16_t(area.x()),
                      std::int16_t(area.y()), std::uint16_t(area.width()), std::uint16_t(area.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, server_.screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    // Never takes the pointer, even for the moment it is mapped.
    const xcb_xfixes_region_t empty = xcb_generate_id(c);
    xcb_xfixes_create_region(c, empty, 0, nullptr);
    xcb_xfixes_set_window_shape_region(c, probe, XCB_SHAPE_SK_INPUT, 0, 0, empty);
    xcb_xfixes_destroy_region(c, empty);
    const auto check = [&](xcb_void_cookie_t cookie) {
        if (!checked) return true;
        auto err = xcbOwn(xcb_request_check(c, cookie));
        return !err;
    };
    bool painted = false;
    if (check(xcb_composite_redirect_window_checked(c, probe, XCB_COMPOSITE_REDIRECT_MANUAL))) {
        xcb_map_window(c, probe);
        const xcb_pixmap_t pix = xcb_generate_id(c);
        if (check(xcb_composite_name_window_pixmap_checked(c, probe, pix))) {
            const xcb_render_picture_t src = xcb_generate_id(c);
            xcb_render_create_picture(c, src, pix, server_.rootFormat, 0, nullptr);
            xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, src, 0, dst, 0, 0, 0, 0, std::int16_t(at.x()),
                                 std::int16_t(at.y()), std::uint16_t(area.width()),
                                 std::uint16_t(area.height()));
            xcb_render_free_picture(c, src);
            xcb_free_pixmap(c, pix);
            painted = true;
        }
    }
    xcb_destroy_window(c, probe);
    if (!painted) {
        const xcb_render_color_t black{0, 0, 0, 0xffff};
        const xcb_rectangle_t all{std::int16_t(at.x()), std::int16_t(at.y()), std::uint16_t(area.width()),
                                  std::uint16_t(area.height())};
        xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, dst, black, 1, &all);
    }
}

// Draws one top-level window's own pixmap at its place, clipped to its
// shape; a window that vanished meanwhile just leaves an error to discard.
void X11WindowComposer::paintWindow(xcb_render_picture_t dst, const X11TopLevel& w, QPoint origin,
                                    xcb_render_pict_op_t op) {
    const auto fmt = server_.formatForVisual.find(w.visual);
    if (fmt == server_.formatForVisual.end()) return;
    const xcb_pixmap_t pix = xcb_generate_id(c);
    xcb_composite_name_window_pixmap(c, w.id, pix);
    const xcb_render_picture_t src = xcb_generate_id(c);
    xcb_render_create_picture(c, src, pix, fmt->second, 0, nullptr);
    if (w.shaped) {
        const xcb_xfixes_region_t region = xcb_generate_id(c);
        xcb_xfixes_create_region_from_window(c, region, w.id, XCB_SHAPE_SK_BOUNDING);
        xcb_xfixes_set_picture_clip_region(c, src, region, std::int16_t(w.border), std::int16_t(w.border));
        xcb_xfixes_destroy_region(c, region);
    }
    xcb_render_composite(c, op, src, 0, dst, 0, 0, 0, 0, std::int16_t(w.outer.x() - origin.x()),
                         std::int16_t(w.outer.y() - origin.y()), std::uint16_t(w.outer.width()),
                         std::uint16_t(w.outer.height()));
    xcb_render_free_picture(c, src);
    xcb_free_pixmap(c, pix);
}

// The monitor as it would look without our windows: the background, then
// every other mapped top-level from the bottom up, then one read.
QImage X11WindowComposer::composeWithout(QRect area, const std::vector<X11TopLevel>& stack,
                                         const std::set<xcb_window_t>& ours, QString* error, bool pooled,
                                         bool inPlace) {
    // Composed straight into our segment (a shared pixmap), so that the
    // server allocates no pixels for it (see paintBackground).
    const bool shared = server_.shmSharedPixmaps && server_.sharedMemory() &&
                        frames_.ensureSegment(std::size_t(area.width()) * std::size_t(area.height()) * 4);
    const xcb_pixmap_t pix = xcb_generate_id(c);
    if (shared)
        xcb_shm_create_pixmap(c, pix, root(), std::uint16_t(area.width()), std::uint16_t(area.height()),
                              server_.screen->root_depth, frames_.scratchSegment(), 0);
    else
        xcb_create_pixmap(c, server_.screen->root_depth, pix, root(), std::uint16_t(area.width()),
                          std::uint16_t(area.height()));
    const xcb_render_picture_t dst = xcb_generate_id(c);
    xcb_render_create_picture(c, dst, pix, server_.rootFormat, 0, nullptr);
    paintBackground(dst, area);
    const std::optional<std::uint32_t> desktop = stack_.currentDesktop();
    for (const X11TopLevel& w : stack) {
        if (!w.viewable || !w.inputOutput || ours.count(w.id) || !w.outer.intersects(area)) continue;
        if (stack_.isHiddenByWindowManager(w.id, desktop)) continue;
        paintWindow(dst, w, area.topLeft(), XCB_RENDER_PICT_OP_OVER);
    }
    QImage img;
    if (shared) {
        // The server has drawn everything asked before it answers.
        auto drawn = xcbOwn(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        if (!drawn)
            *error = QStringLiteral("The X server connection was lost.");
        else if (server_.formatSupported(error))
            img = reader_.toImage(static_cast<const std::uint8_t*>(frames_.scratch()), area.width(),
                                  area.height(), pooled);
    } else {
        img = reader_.readPixels(pix, QRect(QPoint(0, 0), area.size()), error, pooled, inPlace);
    }
    xcb_render_free_picture(c, dst);
    xcb_free_pixmap(c, pix);
    server_.discardPendingErrors();
    return img;
}

// The monitor `area` with the parts our windows cover composed without
// them: one grab of the whole, then each covered rectangle composed and
// copied over it. Where ours cover most of the monitor, one composition
// of the whole is cheaper.
QImage X11WindowComposer::grabAround(QRect area, const std::vector<X11TopLevel>& stack,
                                     const std::set<xcb_window_t>& ours, const QRegion& covered,
                                     QString* error, bool pooled) {
    qint64 coveredPixels = 0;
    for (const QRect& r : covered) coveredPixels += qint64(r.width()) * r.height();
    if (coveredPixels * 2 > qint64(area.width()) * area.height())
        return composeWithout(area, stack, ours, error, pooled, pooled);
    QImage img = reader_.readPixels(root(), area, error, pooled, pooled);
    if (img.isNull()) return img;
    for (const QRect& r : covered) {
        const QImage part = composeWithout(r, stack, ours, error);
        if (part.isNull()) return {};
        const QPoint at = r.topLeft() - area.topLeft();
        for (int y = 0; y < part.height(); ++y)
            std::memcpy(img.scanLine(at.y() + y) + std::size_t(at.x()) * 4, part.constScanLine(y),
                        std::size_t(part.width()) * 4);
    }
    return img;
}

// Without Composite: take our windows off the screen for the moment of
// the grab. The others repaint what they uncover; the wait for that is
// bounded.
QImage X11WindowComposer::grabWhileHidden(QRect area, const std::vector<xcb_window_t>& hide, QString* error,
                                          bool pooled) {
    if (!loggedHiding_) {
        loggedHiding_ = true;
        qCInfo(lcGrab) << "The X server has no Composite extension; our windows are hidden while capturing.";
    }
    for (xcb_window_t w : hide) xcb_unmap_window(c, w);
    auto sync = xcbOwn(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    QImage img = reader_.readPixels(root(), area, error, pooled, pooled);
    for (xcb_window_t w : hide) xcb_map_window(c, w);
    xcb_flush(c);
    return img;
}

// Whether the window manager's compositor draws the shadow of a frame
// whatever the window's opacity: mutter does (also as GNOME Shell and
// the desktops built on it); xfwm4, KWin and picom fade the shadow with
// the window. Told by the name the window manager gives itself.
bool X11WindowComposer::framesKeepShadows() {
    const std::vector<std::uint32_t> check =
        server_.cardinals(root(), server_.atoms.supportingWmCheck, XCB_ATOM_WINDOW);
    if (check.empty() || server_.atoms.utf8String == XCB_ATOM_NONE) return false;
    auto name = xcbOwn(xcb_get_property_reply(
        c, xcb_get_property(c, 0, check.front(), server_.atoms.netWmName, server_.atoms.utf8String, 0, 64),
        nullptr));
    if (!name) return false;
    const QString wm = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                                         xcb_get_property_value_length(name.get()));
    return wm.contains(QStringLiteral("Mutter"), Qt::CaseInsensitive) ||
           wm.contains(QStringLiteral("GNOME Shell"), Qt::CaseInsensitive) ||
           wm.contains(QStringLiteral("Muffin"), Qt::CaseInsensitive);
}

// Those of `framed` (our clients, each with the top-level frame around
// it) that carry decorations, with where each is asked back to: Qt's
// windows ask with static gravity (the client's own place), others with
// the default north-west one (the frame's place).
std::vector<X11WindowComposer::Undecorated> X11WindowComposer::decoratedWindows(
    const std::vector<std::pair<X11TopLevel, xcb_window_t>>& framed) {
    constexpr std::uint32_t kWinGravityFlag = 1u << 9;
    constexpr std::uint32_t kNorthWest = 1, kStatic = 10;
    std::vector<Undecorated> out;
    for (const auto& [frame, client] : framed) {
        const std::vector<std::uint32_t> extents =
            server_.cardinals(client, server_.atoms.netFrameExtents, XCB_ATOM_CARDINAL);
        if (std::none_of(extents.begin(), extents.end(), [](std::uint32_t e) { return e != 0; })) continue;
        const std::vector<std::uint32_t> hints =
            server_.cardinals(client, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
        const std::uint32_t gravity =
            hints.size() >= 18 && (hints[0] & kWinGravityFlag) ? hints[17] : kNorthWest;
        Undecorated w;
        w.client = client;
        if (gravity == kNorthWest) {
            w.back = frame.outer.topLeft();
        } else if (gravity == kStatic) {
            auto at = xcbOwn(xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, client, root(), 0, 0), nullptr));
            if (!at) continue;
            w.back = QPoint(at->dst_x, at->dst_y);
        } else {
            continue;
        }
        auto g = xcbOwn(xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr));
        if (!g) continue;
        w.size = QSize(g->width, g->height);
        w.motifHints = server_.cardinals(client, server_.atoms.motifWmHints, server_.atoms.motifWmHints);
        w.frameExtents = server_.cardinals(client, server_.atoms.gtkFrameExtents, XCB_ATOM_CARDINAL);
        out.push_back(std::move(w));
    }
    return out;
}

void X11WindowComposer::setCardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                                     const std::vector<std::uint32_t>& v) {
    if (v.empty())
        xcb_delete_property(c, w, property);
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 32, std::uint32_t(v.size()),
                            v.data());
}

void X11WindowComposer::undecorate(const Undecorated& w) {
    constexpr std::uint32_t kDecorationsFlag = 1u << 1;
    std::vector<std::uint32_t> motif = w.motifHints;
    motif.resize(5, 0);
    motif[0] |= kDecorationsFlag;
    motif[2] = 0;
    setCardinals(w.client, server_.atoms.motifWmHints, server_.atoms.motifWmHints, motif);
    setCardinals(w.client, server_.atoms.gtkFrameExtents, XCB_ATOM_CARDINAL, {0, 0, 0, 0});
}

// Its decorations back, and the window where it was (a window manager
// may move a window as its frame goes and comes): asked once the frame
// is back, with a bounded wait for that.
void X11WindowComposer::redecorate(const std::vector<Undecorated>& windows) {
    // The frame extents first: window managers take a window that
    // draws its own frame as one to leave undecorated, and decide again
    // when the decorations asked for change.
    for (const Undecorated& w : windows) {
        setCardinals(w.client, server_.atoms.gtkFrameExtents, XCB_ATOM_CARDINAL, w.frameExtents);
        setCardinals(w.client, server_.atoms.motifWmHints, server_.atoms.motifWmHints, w.motifHints);
    }
    xcb_flush(c);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(300);
    const auto framedAgain = [this](xcb_window_t client) {
        const std::vector<std::uint32_t> v =
            server_.cardinals(client, server_.atoms.netFrameExtents, XCB_ATOM_CARDINAL);
        auto t = xcbOwn(xcb_query_tree_reply(c, xcb_query_tree(c, client), nullptr));
        return t && t->parent != root() &&
               std::any_of(v.begin(), v.end(), [](std::uint32_t e) { return e != 0; });
    };
    while (Clock::now() < deadline && !std::all_of(windows.begin(), windows.end(), [&](const Undecorated& w) {
               return framedAgain(w.client);
           }))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A frame that comes back may take its room from the window.
    for (const Undecorated& w : windows) {
        const std::uint32_t values[] = {std::uint32_t(w.back.x()), std::uint32_t(w.back.y()),
                                        std::uint32_t(w.size.width()), std::uint32_t(w.size.height())};
        xcb_configure_window(
            c, w.client,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
            values);
    }
}

// Under a compositing manager that paints the desktop itself (no
// wallpaper pixmap to compose over), what lies under our windows is known
// only to it: our windows (`windows`, each with its frame) are made fully
// see-through for the moment of the grab, those of `framed` that are
// decorated also lose their frames (and so the frames' shadows), and all
// are put back at once. The wait for the compositor to repaint ends when
// the screen under them and their shadows changed and settled, or after
// a bound.
QImage X11WindowComposer::grabWhileTransparent(
    QRect area, const std::vector<xcb_window_t>& windows,
    const std::vector<std::pair<X11TopLevel, xcb_window_t>>& framed, const QRegion& covered, QString* error,
    bool pooled) {
    if (!loggedTransparent_) {
        loggedTransparent_ = true;
        qCDebug(lcGrab) << "No wallpaper to compose over: our windows turn see-through while capturing.";
    }
    const QRect desktop(0, 0, server_.screen->width_in_pixels, server_.screen->height_in_pixels);
    // A frame's shadow reaches past the window.
    const QRect probe = covered.boundingRect()
                            .adjusted(-kShadowReach, -kShadowReach, kShadowReach, kShadowReach)
                            .intersected(desktop);
    QImage last = reader_.readPixels(root(), probe, error, false);
    if (last.isNull()) return {};
    const auto opacityOf = [this](xcb_window_t w) {
        const std::vector<std::uint32_t> v =
            server_.cardinals(w, server_.atoms.windowOpacity, XCB_ATOM_CARDINAL);
        return v.empty() ? std::nullopt : std::optional<std::uint32_t>(v.front());
    };
    const std::optional<std::uint32_t> clear = 0u;
    std::vector<std::pair<xcb_window_t, std::optional<std::uint32_t>>> saved;
    for (xcb_window_t w : windows) saved.emplace_back(w, opacityOf(w));
    const std::vector<Undecorated> undecorated =
        framed.empty() || !framesKeepShadows() ? std::vector<Undecorated>{} : decoratedWindows(framed);
    for (const Undecorated& w : undecorated) undecorate(w);
    if (!undecorated.empty())
        qCDebug(lcGrab, "%zu decorated window(s) of ours without their frames for the grab.",
                undecorated.size());
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    // Our own fades may set a window's opacity meanwhile: it is made
    // see-through again until all of them stay so.
    for (bool allClear = false; !allClear && Clock::now() < deadline;) {
        for (xcb_window_t w : windows)
            if (opacityOf(w) != clear)
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, server_.atoms.windowOpacity,
                                    XCB_ATOM_CARDINAL, 32, 1, &*clear);
        xcb_flush(c);
        // Settled: unchanged for longer than a compositor's frame (it may
        // take the windows away over more than one).
        std::optional<Clock::time_point> lastChange;
        while (Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(6));
            QImage now = reader_.readPixels(root(), probe, error, false);
            if (now.isNull()) break;
            if (now != last) {
                lastChange = Clock::now();
                last = std::move(now);
            } else if (lastChange && Clock::now() - *lastChange > std::chrono::milliseconds(50)) {
                break;
            }
        }
        allClear = std::all_of(windows.begin(), windows.end(),
                               [&](xcb_window_t w) { return opacityOf(w) == clear; });
    }
    QImage img = reader_.readPixels(root(), area, error, pooled, pooled);
    if (!undecorated.empty()) redecorate(undecorated);
    for (const auto& [w, old] : saved) {
        // A value the program set meanwhile stays.
        if (opacityOf(w) != clear) continue;
        if (old)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, server_.atoms.windowOpacity, XCB_ATOM_CARDINAL,
                                32, 1, &*old);
        else
            xcb_delete_property(c, w, server_.atoms.windowOpacity);
    }
    xcb_flush(c);
    server_.discardPendingErrors();
    return img;
}

}  // namespace tolva
