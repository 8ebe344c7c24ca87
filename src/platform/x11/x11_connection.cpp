/*
 * Supplies X connections and the lookups made on them. One connection is borrowed from Qt;
 * openX11Connection() opens others, which the caller has to disconnect. LazyX11Connection holds
 * one of those, opening it on the first get() or root() and closing it in its destructor. The
 * Render and atom queries work on the connection they are given and block for the answer; without
 * a reply they yield empty formats or atom 0.
 */
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <cstring>

#include <xcb/render.h>
#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

namespace tolva {

xcb_connection_t* programX11Connection() {
    // A checked cast: tools and tests may run a plain QCoreApplication.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Null when Qt runs on another platform plugin, Wayland for example.
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::uint32_t nativeWindowOf(QWindow* window) {
    // winId() would create the native window if there were none, so handle() is tested first and
    // asking has no side effect.
    return window && window->handle() ? std::uint32_t(window->winId()) : XCB_NONE;
}

xcb_connection_t* openX11Connection(const char* display, std::uint32_t* root) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display, &screen);
    // xcb_connect() returns an object even when it fails, and that object has to be disconnected
    // too.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The display name picks the screen: ":0.1" gives screen 1, so the iterator steps once.
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    if (root) *root = it.data->root;
    return c;
}

// A std::string cannot hold a null pointer, so the flag remembers it and get() passes nullptr on
// again.
LazyX11Connection::LazyX11Connection(const char* display)
    : display_(display ? display : ""), namedDisplay_(display != nullptr) {}

LazyX11Connection::~LazyX11Connection() {
    if (connection_) xcb_disconnect(connection_);
}

xcb_connection_t* LazyX11Connection::get() {
    if (!tried_) {
        // Set whatever the outcome, so a failed attempt is not repeated on later calls.
        tried_ = true;
        connection_ = openX11Connection(namedDisplay_ ? display_.c_str() : nullptr, &root_);
    }
    return connection_;
}

std::uint32_t LazyX11Connection::root() {
    get();
    return root_;
}

std::map<std::uint32_t, std::uint32_t> renderFormatsByVisual(xcb_connection_t* c) {
    return queryRenderFormats(c).byVisual;
}

RenderFormats queryRenderFormats(xcb_connection_t* c) {
    RenderFormats formats;
    auto reply = xcbOwn(xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr));
    if (!reply) return formats;
    for (auto s = xcb_render_query_pict_formats_screens_iterator(reply.get()); s.rem;
         xcb_render_pictscreen_next(&s))
        for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem; xcb_render_pictdepth_next(&d))
            for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem;
                 xcb_render_pictvisual_next(&v))
                formats.byVisual[v.data->visual] = v.data->format;
    for (auto f = xcb_render_query_pict_formats_formats_iterator(reply.get()); f.rem && !formats.argb32;
         xcb_render_pictforminfo_next(&f)) {
        const xcb_render_directformat_t& m = f.data->direct;
        // Render gives each mask unshifted: alpha 0xff at shift 24 covers 0xff000000 of the pixel,
        // red at shift 16 covers 0x00ff0000.
        if (f.data->type == XCB_RENDER_PICT_TYPE_DIRECT && f.data->depth == 32 && m.alpha_shift == 24 &&
            m.alpha_mask == 0xff && m.red_shift == 16 && m.red_mask == 0xff && m.green_shift == 8 &&
            m.green_mask == 0xff && m.blue_shift == 0 && m.blue_mask == 0xff)
            formats.argb32 = f.data->id;
    }
    return formats;
}

std::uint32_t X11AtomCache::atom(xcb_connection_t* connection, const char* name) {
    // The key is the name alone, without the connection. Atom numbers differ between servers, so
    // one cache must not serve two of them.
    const auto known = atoms_.find(name);
    if (known != atoms_.end()) return known->second;
    auto reply = xcbOwn(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    const std::uint32_t value = reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
    atoms_.emplace(name, value);
    return value;
}

}  // namespace tolva
