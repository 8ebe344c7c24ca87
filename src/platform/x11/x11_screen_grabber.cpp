#include "platform/x11/x11_screen_grabber.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <QLoggingCategory>
#include <QPainter>
#include <QRegion>
#include <QScopeGuard>

#include "platform/display_id.h"
#include "platform/x11/x11_grab_connection.h"
#include "platform/x11/x11_grab_shade.h"
#include "platform/x11/x11_own_window_cover.h"
#include "platform/x11/x11_readable_windows.h"
#include "platform/x11/x11_screen_reader.h"
#include "platform/x11/x11_shared_frames.h"
#include "platform/x11/x11_window_composer.h"
#include "platform/x11/x11_window_stack.h"
#include "platform/x11/xcb_reply.h"

namespace tolva {

namespace {

Q_LOGGING_CATEGORY(lcGrab, "com.brellin.tarnwick.capture", QtInfoMsg)

}  // namespace

struct X11ScreenGrabber::Impl {
    std::mutex mutex;
    // Declared in the order they are made and the reverse of the one they go
    // in: the connection last.
    X11GrabConnection server;
    X11SharedFrames frames;
    X11ScreenReader reader;
    X11WindowStack stack;
    X11ReadableWindows readable;
    X11GrabShade shade;
    X11WindowComposer composer;
    std::map<xcb_atom_t, QString> monitorNames;

    Impl(const char* display, ImageBufferPool* pool)
        : server(display),
          frames(server),
          reader(server, frames, pool),
          stack(server),
          readable(server),
          shade(server),
          composer(server, frames, reader, stack) {}

    // The monitors are asked for with whatever else a grab needs to know
    // first, and the answers taken together: one wait on the server, not
    // one per question.
    std::optional<xcb_randr_get_monitors_cookie_t> askMonitors() {
        if (!server.randrMonitors) return std::nullopt;
        return xcb_randr_get_monitors(server.c, server.root(), 1);
    }

    std::vector<GrabMonitor> takeMonitors(std::optional<xcb_randr_get_monitors_cookie_t> asked,
                                          QString* error) {
        std::vector<GrabMonitor> out;
        if (!asked) {
            out.push_back({displayIdForName(QStringLiteral("screen")), QStringLiteral("screen"),
                           QRect(0, 0, server.screen->width_in_pixels, server.screen->height_in_pixels),
                           true});
            return out;
        }
        xcb_generic_error_t* e = nullptr;
        auto reply = xcbOwn(xcb_randr_get_monitors_reply(server.c, *asked, &e));
        if (!reply) {
            if (error)
                *error = e ? X11GrabConnection::describeError(e)
                           : QStringLiteral("The X server connection was lost.");
            std::free(e);
            return out;
        }
        std::vector<xcb_randr_monitor_info_t> infos;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
             xcb_randr_monitor_info_next(&it))
            infos.push_back(*it.data);
        // An atom's name never changes: each monitor's is asked once.
        std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> names;
        for (const auto& m : infos)
            if (!monitorNames.count(m.name)) names.emplace_back(m.name, xcb_get_atom_name(server.c, m.name));
        for (const auto& [atom, cookie] : names) {
            auto name = xcbOwn(xcb_get_atom_name_reply(server.c, cookie, nullptr));
            if (!name) continue;  // asked again next time
            monitorNames[atom] = QString::fromUtf8(xcb_get_atom_name_name(name.get()),
                                                   xcb_get_atom_name_name_length(name.get()));
        }
        for (const auto& m : infos) {
            const auto name = monitorNames.find(m.name);
            const QString n = name != monitorNames.end() ? name->second : QString();
            out.push_back({displayIdForName(n), n, QRect(m.x, m.y, m.width, m.height), bool(m.primary)});
        }
        return out;
    }

    std::vector<GrabMonitor> listMonitors(QString* error) { return takeMonitors(askMonitors(), error); }

    void drawCursor(QImage& img, QRect area) {
        auto cur = xcbOwn(
            xcb_xfixes_get_cursor_image_reply(server.c, xcb_xfixes_get_cursor_image(server.c), nullptr));
        if (!cur || cur->width == 0 || cur->height == 0) return;
        const QImage sprite(
            reinterpret_cast<const uchar*>(xcb_xfixes_get_cursor_image_cursor_image(cur.get())), cur->width,
            cur->height, QImage::Format_ARGB32_Premultiplied);
        const QPoint at(cur->x - cur->xhot - area.x(), cur->y - cur->yhot - area.y());
        if (!QRect(at, sprite.size()).intersects(img.rect())) return;
        QPainter p(&img);
        p.drawImage(at, sprite);
    }
};

X11ScreenGrabber::X11ScreenGrabber(const char* display, ImageBufferPool* pool)
    : d(std::make_unique<Impl>(display, pool)) {}
X11ScreenGrabber::~X11ScreenGrabber() = default;

bool X11ScreenGrabber::hasAccess() const {
    // Asked on the GUI thread while a worker may hold the mutex through a
    // whole grab: no lock. `connected` never changes after construction, and
    // xcb answers for its connection's state from any thread.
    return d->server.alive();
}

void X11ScreenGrabber::setSharedMemoryEnabled(bool enabled) {
    std::lock_guard lock(d->mutex);
    d->server.shmEnabled = enabled;
}

bool X11ScreenGrabber::usesSharedMemory() const {
    std::lock_guard lock(d->mutex);
    return d->server.sharedMemory();
}

bool X11ScreenGrabber::hasComposite() const {
    std::lock_guard lock(d->mutex);
    return d->server.composite;
}

void X11ScreenGrabber::releaseBuffers() {
    std::lock_guard lock(d->mutex);
    if (!d->server.alive()) return;
    d->frames.releaseSegment();
    xcb_flush(d->server.c);
}

void X11ScreenGrabber::releaseAllBuffers() {
    std::lock_guard lock(d->mutex);
    if (!d->server.alive()) return;
    // use_count() 1: no image of a pass is left.
    if (d->frames.keepFramesInServerOnly())
        qCDebug(lcGrab, "Let go of the monitor images' segment here; the server keeps its side for now.");
    else if (d->frames.frames())
        qCDebug(lcGrab, "Kept the monitor images' segment: an image still lives in it.");
    d->frames.releaseSegment();
    xcb_flush(d->server.c);
}

void X11ScreenGrabber::releaseServerBuffers() {
    std::lock_guard lock(d->mutex);
    if (!d->server.alive() || !d->frames.serverFrames()) return;
    if (d->frames.releaseServerFrames()) {
        qCDebug(lcGrab, "The server keeps %zu kB of the monitor images' segment.",
                std::min(d->frames.serverFrames()->size, X11SharedFrames::kServerKeepsBytes) / 1024);
        return;
    }
    xcb_flush(d->server.c);
    qCDebug(lcGrab, "Let go of the monitor images' segment.");
}

void X11ScreenGrabber::setOnImageGone(std::function<void()> gone) {
    d->frames.setOnImageGone(std::move(gone));
}

void X11ScreenGrabber::prepareAhead() {
    std::lock_guard lock(d->mutex);
    if (!d->server.alive() || !d->server.sharedMemory()) return;
    QString error;
    if (!d->server.formatSupported(&error)) return;
    std::vector<QRect> monitors;
    for (const GrabMonitor& m : d->listMonitors(nullptr)) monitors.push_back(m.geometry);
    if (!d->frames.prepareAhead(d->server.root(), monitors)) return;
    qCDebug(lcGrab, "Prepared the monitor images' segment ahead: %zu bytes.", d->frames.frames()->size);
}

void X11ScreenGrabber::drawStraightToScreen(std::uint32_t window) {
    std::lock_guard lock(d->mutex);
    d->readable.drawStraight(window);
}

void X11ScreenGrabber::keepReadableUnder(const std::vector<std::uint32_t>& ownWindows, QRect arriving,
                                         std::uint32_t arrivingWindow) {
    std::lock_guard lock(d->mutex);
    if (!d->server.alive() || !d->server.composite) return;
    if (d->readable.drawsStraight(arrivingWindow)) arriving = QRect();
    std::set<xcb_window_t> ours;
    for (const xcb_window_t top : d->stack.ownTopLevels(ownWindows))
        if (top) ours.insert(top);
    const std::vector<X11TopLevel> stack = d->stack.topLevels();
    // A window seen before it is mapped has no frame yet: the window
    // manager's decorations go around it.
    const int frame = 64;
    const QRegion incoming =
        arriving.isEmpty() ? QRegion() : QRegion(arriving.adjusted(-frame, -frame, frame, frame));
    d->readable.keepReadable(stack, ours, incoming, false);
}

std::size_t X11ScreenGrabber::redirectedWindowCount() const {
    std::lock_guard lock(d->mutex);
    return d->readable.redirectedCount();
}

std::vector<GrabMonitor> X11ScreenGrabber::monitors() {
    std::lock_guard lock(d->mutex);
    if (!d->server.alive()) return {};
    return d->listMonitors(nullptr);
}

GrabOutcome X11ScreenGrabber::grabMonitors(const GrabRequest& request) {
    std::lock_guard lock(d->mutex);
    // However the grab ends, nothing waits for its read any longer.
    const auto readOver = qScopeGuard([&request] {
        if (request.shade) request.shade->markRead();
    });
    GrabOutcome out;
    if (!d->server.alive()) {
        out.error = QStringLiteral("The X server connection was lost.");
        return out;
    }
    const bool inPlace = !request.part && d->server.sharedMemory();
    const bool shading = request.shade && inPlace && d->server.composite;
    // Everything the grab needs to know before it reads is asked at once:
    // the monitors, where our windows are and, when either may need it, the
    // stack of top-levels. A stack that turns out not to be needed is
    // dropped unread.
    const auto monitorsAsked = d->askMonitors();
    const X11WindowStack::OwnAsked ownAsked = d->stack.askOwn(request.ownWindows);
    // Where the pointer is, for what a shade's windows draw there.
    std::optional<xcb_query_pointer_cookie_t> pointerAsked;
    if (shading && std::any_of(request.shade->windows.begin(), request.shade->windows.end(),
                               [](const GrabShade::Window& w) { return bool(w.atPointer); }))
        pointerAsked = xcb_query_pointer(d->server.c, d->server.root());
    std::optional<xcb_query_tree_cookie_t> stackAsked;
    if (!request.ownWindows.empty() || shading) stackAsked = xcb_query_tree(d->server.c, d->server.root());
    const auto dropStack = [&] {
        if (stackAsked) xcb_discard_reply(d->server.c, stackAsked->sequence);
        stackAsked.reset();
    };
    QString error;
    std::vector<GrabMonitor> monitors = d->takeMonitors(monitorsAsked, &error);
    X11WindowStack::OwnWindows own = d->stack.takeOwn(request.ownWindows, ownAsked);
    std::optional<QPoint> pointer;
    if (pointerAsked) {
        xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(d->server.c, *pointerAsked, nullptr);
        if (r && r->same_screen) pointer = QPoint(r->root_x, r->root_y);
        std::free(r);
    }
    if (!error.isEmpty()) {
        dropStack();
        out.error = error;
        return out;
    }
    std::erase_if(monitors, [&](const GrabMonitor& m) { return request.ids && !request.ids->count(m.id); });
    if (monitors.empty()) {
        dropStack();
        out.noMonitors = true;
        return out;
    }

    // Which top-levels are ours, and where they are.
    std::vector<X11TopLevel> stack;
    std::set<xcb_window_t> ours;
    std::multimap<xcb_window_t, xcb_window_t> clientsOf;  // our top-levels' own windows
    for (std::size_t i = 0; i < own.tops.size(); ++i) {
        if (!own.tops[i]) continue;
        ours.insert(own.tops[i]);
        clientsOf.emplace(own.tops[i], request.ownWindows[i]);
    }
    // The other programs' windows matter only under a window of ours on the
    // screen; while ours are all off it (parked, or none), the entries of
    // ours stand for the stack, and the grab waits on the server once.
    const QRect desktop(0, 0, d->server.screen->width_in_pixels, d->server.screen->height_in_pixels);
    const bool oursOffScreen =
        own.complete && std::none_of(own.entries.begin(), own.entries.end(), [&](const X11TopLevel& t) {
            return t.viewable && t.outer.intersects(desktop);
        });
    const bool shadeAmongOurs =
        !shading || std::all_of(request.shade->windows.begin(), request.shade->windows.end(),
                                [&](const GrabShade::Window& w) {
                                    return std::any_of(own.entries.begin(), own.entries.end(),
                                                       [&](const X11TopLevel& t) { return t.id == w.id; });
                                });
    if ((!ours.empty() || shading) && !(oursOffScreen && shadeAmongOurs)) {
        stack = d->stack.topLevels(*stackAsked);
    } else {
        dropStack();
        stack = std::move(own.entries);
    }
    // How what lies under our windows is read: composed from the other
    // windows' pixmaps where they are kept and the desktop's background is
    // known; else with ours see-through (a compositing manager paints the
    // desktop) or hidden (no Composite) for the moment of the grab.
    bool composeAround = d->server.composite;
    bool seeThrough = false;
    // Composed over a wallpaper while a compositing manager runs, the part
    // read around ours takes in the shadows it draws around them too: read
    // from the screen, they would stay in the picture as a dark band.
    int shadowReach = 0;
    if (!ours.empty() && d->server.composite) {
        if (!d->readable.keepReadable(stack, ours, {}, true).empty()) d->readable.awaitRepaint();
        if (d->server.compositorRunning()) {
            if (d->composer.wallpaperPixmap() == XCB_NONE) {
                composeAround = false;
                seeThrough = true;
            } else {
                shadowReach = X11WindowComposer::kShadowReach;
            }
        }
    }
    const X11OwnWindowCover cover(stack, ours, clientsOf, shadowReach);

    if (inPlace) {
        std::size_t bytes = 0;
        for (const GrabMonitor& m : monitors)
            bytes += std::size_t(std::max(0, m.geometry.width())) *
                     std::size_t(std::max(0, m.geometry.height())) * 4;
        if (bytes > 0) d->frames.prepareFrames(bytes);
    }
    // The shade goes on the screen before any read and is darkened after the
    // last, all on this connection, which the server serves in order: the
    // reads see the screen as it was, and no reply is waited for between
    // them. The stack read above still has the shade's windows off the
    // screen, so they cover nothing there.
    std::vector<X11GrabShade::Target> shade;
    if (shading) {
        shade = d->shade.targets(*request.shade, stack, pointer);
        d->shade.bringToScreen(shade);
    }
    struct Read {
        const GrabMonitor* monitor = nullptr;
        QRect area;
        QImage img;
        QString why;
        std::optional<X11SharedFrames::PendingRead> pending;
        bool answered = false;  // the server answered `pending`
        bool empty = false;     // a part outside the monitor
    };
    std::vector<Read> reads;
    for (const GrabMonitor& m : monitors) {
        if (m.geometry.width() <= 0 || m.geometry.height() <= 0) continue;
        Read& r = reads.emplace_back();
        r.monitor = &m;
        r.area = m.geometry;
        if (request.part) {
            const QRect part =
                request.part(m.geometry.size()).intersected(QRect(QPoint(0, 0), r.area.size()));
            if (part.isEmpty()) {
                r.empty = true;
                continue;
            }
            r.area = part.translated(m.geometry.topLeft());
        }
        // A part is kept (a live pin's frame): a buffer of its own size.
        const bool pooled = !request.part;
        const std::vector<xcb_window_t> hidden = cover.on(r.area);
        if (hidden.empty() && !shade.empty() && d->server.formatSupported(&r.why)) {
            r.pending = d->frames.sendIntoFrames(d->server.root(), r.area);
            if (r.pending) continue;
        }
        if (hidden.empty())
            r.img = d->reader.readPixels(d->server.root(), r.area, &r.why, pooled, pooled);
        else if (composeAround)
            r.img =
                d->composer.grabAround(r.area, stack, ours, cover.covered(hidden, r.area), &r.why, pooled);
        else if (seeThrough)
            r.img = d->composer.grabWhileTransparent(r.area, cover.withClients(hidden), cover.framed(hidden),
                                                     cover.covered(hidden, r.area), &r.why, pooled);
        else
            r.img = d->composer.grabWhileHidden(r.area, hidden, &r.why, pooled);
    }
    if (!shade.empty()) {
        d->shade.darken(shade, request.shade->alpha);
        xcb_flush(d->server.c);
        request.shade->done = true;
    }
    // While the server reads: the pages of a segment mapped here again in one
    // call, not a fault each as the images' pass below meets them.
    d->frames.populateMappedAgain();
    for (Read& r : reads)
        if (r.pending) r.answered = d->frames.awaitIntoFrames(*r.pending, &r.why);
    // The server has read the screen: what waited for that goes on while the
    // images are finished here.
    if (request.shade) request.shade->markRead();
    for (Read& r : reads) {
        if (r.empty) {
            out.images.push_back({r.monitor->id, QImage()});
            continue;
        }
        if (r.pending && r.answered) r.img = d->frames.imageInFrames(*r.pending);
        if (r.img.isNull()) {
            out.failures.push_back(
                {r.monitor->id, r.why.isEmpty() ? QStringLiteral("The image could not be read.") : r.why});
            if (!d->server.alive()) {
                out.error = QStringLiteral("The X server connection was lost.");
                return out;
            }
            continue;
        }
        if (request.includeCursor && d->server.xfixes) d->drawCursor(r.img, r.area);
        out.images.push_back({r.monitor->id, std::move(r.img)});
    }
    if (!shade.empty()) d->server.discardPendingErrors();
    return out;
}

WindowGrabOutcome X11ScreenGrabber::grabWindow(std::uint32_t window) {
    std::lock_guard lock(d->mutex);
    WindowGrabOutcome out;
    if (!d->server.alive()) {
        out.description = QStringLiteral("The X server connection was lost.");
        return out;
    }
    if (!d->server.composite) {
        out.description = QStringLiteral("Window capture needs the X server's Composite extension.");
        return out;
    }
    const xcb_window_t top = d->stack.topLevelOf(window);
    if (top == 0) {
        out.status = WindowGrabOutcome::Status::windowUnavailable;
        return out;
    }
    X11TopLevel target;
    QRegion above;  // what the windows over the target hide of it
    for (const X11TopLevel& t : d->stack.topLevels()) {
        if (t.id == top) {
            target = t;
            above = QRegion();
        } else if (t.viewable) {
            above += t.outer;
        }
    }
    if (target.id == 0 || !target.viewable || !target.inputOutput || target.outer.isEmpty()) {
        out.status = WindowGrabOutcome::Status::windowUnavailable;
        return out;
    }
    if (!d->readable.keepReadableAlone(target, above)) {
        out.status = WindowGrabOutcome::Status::windowUnavailable;
        return out;
    }
    // Composed over black, so that translucent windows read as they look
    // over a dark desktop and every window comes back in the same format.
    const QSize size = target.outer.size();
    const xcb_pixmap_t pix = xcb_generate_id(d->server.c);
    xcb_create_pixmap(d->server.c, d->server.screen->root_depth, pix, d->server.root(),
                      std::uint16_t(size.width()), std::uint16_t(size.height()));
    const xcb_render_picture_t dst = xcb_generate_id(d->server.c);
    xcb_render_create_picture(d->server.c, dst, pix, d->server.rootFormat, 0, nullptr);
    const xcb_render_color_t black{0, 0, 0, 0xffff};
    const xcb_rectangle_t all{0, 0, std::uint16_t(size.width()), std::uint16_t(size.height())};
    xcb_render_fill_rectangles(d->server.c, XCB_RENDER_PICT_OP_SRC, dst, black, 1, &all);
    d->composer.paintWindow(dst, target, target.outer.topLeft(), XCB_RENDER_PICT_OP_OVER);
    QString why;
    QImage img = d->reader.readPixels(pix, QRect(QPoint(0, 0), size), &why, false);
    xcb_render_free_picture(d->server.c, dst);
    xcb_free_pixmap(d->server.c, pix);
    d->server.discardPendingErrors();
    if (img.isNull()) {
        out.description = why;
        return out;
    }
    out.status = WindowGrabOutcome::Status::ok;
    out.image = std::move(img);
    out.geometry = target.outer;
    return out;
}

}  // namespace tolva
